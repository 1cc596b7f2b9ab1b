// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names of host files, as the loader uses them: one search of the
// directory, then every document opened by the DOS name the search gave.
//
//   OpenPlain/1024    1024 names that are their own DOS names (REPORT01.JSW)
//   OpenAliased/1024  1024 lower-case, long and Japanese names, every one
//                     opened by its alias or converted name (LONGDO~1.JSW)
//   ListAliased/1024  the listing alone: reading the directory and giving
//                     each name its DOS name (the directory just changed, so
//                     nothing is reused)
//
// Target: OpenAliased <= 1.5 x OpenPlain (a lookup of an alias costs about
// what a lookup of a plain name does, once the directory is listed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "targets.h"

namespace {

std::string root;

void touch(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, "0123456789", 10) != 10) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

void makeFolders()
{
    char tmpl[] = "/tmp/zamnames.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    root = tmpl;
    ::mkdir((root + "/PLAIN").c_str(), 0755);
    ::mkdir((root + "/ALIAS").c_str(), 0755);
    for (int i = 0; i < 1024; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/PLAIN/REPORT%02d.J%02d", i % 100, i / 100);
        touch(root + name);
        if (i % 3 == 0)
            std::snprintf(name, sizeof name, "/ALIAS/long document %04d.jsw", i);
        else if (i % 3 == 1)
            std::snprintf(name, sizeof name, "/ALIAS/memo%04d.jsw", i);
        else
            std::snprintf(name, sizeof name, "/ALIAS/\xe4\xbc\x9a\xe8\xad\xb0%04d.jsw", i);  // 会議
        touch(root + name);
    }
    setenv("ZAMORAX_DRIVES", ("A=" + root).c_str(), 1);
    if (chdir(root.c_str()) != 0 || dosStart() != 0)
        std::exit(1);
}

void openAll(benchmark::State& state, const char* dir)
{
    dosChdir(dir);
    int opened = 0;
    for (auto _ : state) {
        opened = 0;
        std::vector<std::string> names;
        DosFindData f;
        for (int r = dosFindFirst("*.*", 0, &f); r == 0; r = dosFindNext(&f))
            names.push_back(f.name);
        for (const std::string& n : names) {
            int h = dosOpen(n.c_str(), OpenRead);
            if (h >= 0) {
                char buf[4];
                benchmark::DoNotOptimize(dosRead(h, buf, sizeof buf));
                dosClose(h);
                ++opened;
            }
        }
    }
    state.counters["opened"] = opened;
}

void OpenPlain(benchmark::State& state) { openAll(state, "A:\\PLAIN"); }
void OpenAliased(benchmark::State& state) { openAll(state, "A:\\ALIAS"); }

void ListAliased(benchmark::State& state)
{
    std::string marker = root + "/ALIAS/x";
    for (auto _ : state) {
        state.PauseTiming();
        touch(marker);  // a change: the next listing reads the directory again
        ::unlink(marker.c_str());
        state.ResumeTiming();
        DosFindData f;
        benchmark::DoNotOptimize(dosFindFirst("A:\\ALIAS\\NONE.XYZ", 0, &f));
    }
}

BENCHMARK(OpenPlain)->Name("OpenPlain/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAliased)->Name("OpenAliased/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(ListAliased)->Name("ListAliased/1024")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    makeFolders();
    benchmark::Initialize(&argc, argv);
    bench::Targets().time("OpenAliased/1024", 1.5, "OpenPlain/1024").run();
    benchmark::Shutdown();
    std::string cmd = "rm -rf '" + root + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
