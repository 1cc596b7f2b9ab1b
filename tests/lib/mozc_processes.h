// SPDX-License-Identifier: GPL-3.0-or-later
// Mozc's processes started for a home: a server outlives the helper that
// started it, so tests and benchmarks that give Mozc a home of their own
// find its processes by the HOME in their environment.
#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mozcprocs {

// The ids of the processes named name (mozc_server, mozc_emacs_helper) whose
// HOME is home.
inline std::vector<pid_t> of(const std::string& home, const std::string& name)
{
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return out;
    std::string want = "HOME=" + home;
    while (dirent* e = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string command;
        std::getline(comm, command);
        if (command != name)
            continue;
        std::ifstream env("/proc/" + std::to_string(pid) + "/environ");
        std::stringstream all;
        all << env.rdbuf();
        for (std::string entry; std::getline(all, entry, '\0');)
            if (entry == want)
                out.push_back(pid);
    }
    closedir(proc);
    return out;
}

}  // namespace mozcprocs
