// Directory loading against its floor.
//
//   LoadDocuments/1024   loadDirectory on 1023 documents and "..": 1024 rows
//                        (three passes; one open, seek, 64-byte read and
//                        close a document)
//   FloorDocuments/1024  the same system calls made directly: readdir and
//                        stat of every entry, then open, lseek, read 64, close
//   LoadScan/100000      loadDirectory on 100,000 files that are not documents
//   FloorScan/100000     one readdir + stat pass over them
//   PeakMemory           the real binary on the 1024 rows, one key (q):
//                        its peak resident set (counter maxrss_kb, by GNU time)
//
// Targets: Load <= 2 x Floor; maxrss < 20 MB. The folders are made once in
// a fresh temporary directory and removed at the end.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "docs/catalogue.h"
#include "frame/loader.h"
#include "platform/dos.h"

extern char** environ;

namespace {

std::string root;  // host path of the temporary folder

void writeFile(const std::string& path, const char* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// DOCS: 1023 documents with 60-byte titles (with ".." 1024 rows). MANY: 100,000 empty files
// whose extension is no document's.
void makeFolders()
{
    char tmpl[] = "/tmp/zambench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    root = tmpl;
    ::mkdir((root + "/DOCS").c_str(), 0755);
    ::mkdir((root + "/MANY").c_str(), 0755);
    char doc[256];
    std::memset(doc, 0, sizeof doc);
    std::memset(doc + 64, 'T', 60);
    static const char* const Exts[] = {"JSW", "JAW", "JSH", "JAC", "JAH", "JBW", "CTL"};
    for (int i = 0; i < 1023; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/DOCS/D%05d.%s", i, Exts[i % 7]);
        writeFile(root + name, doc, sizeof doc);
    }
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/MANY/F%06d.DAT", i);
        writeFile(root + name, "", 0);
    }
}

void removeFolders()
{
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", root.c_str());
}

bool isDocumentName(const char* name)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
        return false;
    static const char* const Exts[] = {"CTL", "JSW", "JAW", "JSH", "JAC", "JAH", "JBW"};
    for (const char* e : Exts) {
        if (std::strcmp(dot + 1, e) == 0)
            return true;
    }
    return false;
}

// The floor: what any loader of these rows must ask of the host.
int floorLoad(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    int rows = 0;
    char title[64];
    while (dirent* e = ::readdir(d)) {
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || !isDocumentName(e->d_name))
            continue;
        int fd = ::open(path.c_str(), O_RDONLY);
        ::lseek(fd, 64, SEEK_SET);
        benchmark::DoNotOptimize(::read(fd, title, sizeof title));
        ::close(fd);
        ++rows;
    }
    ::closedir(d);
    return rows;
}

void loadIn(benchmark::State& state, const char* folder)
{
    if (dosChdir(folder) != 0) {
        state.SkipWithError("cannot enter the folder");
        return;
    }
    for (auto _ : state) {
        loadDirectory();
        benchmark::DoNotOptimize(dirCatalogue.count);
    }
    state.counters["rows"] = dirCatalogue.count;
    dosChdir("..");
}

void LoadDocuments(benchmark::State& state) { loadIn(state, "DOCS"); }
void LoadScan(benchmark::State& state) { loadIn(state, "MANY"); }

void FloorDocuments(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = floorLoad(root + "/DOCS");
    state.counters["rows"] = rows;
}

void FloorScan(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(floorLoad(root + "/MANY"));
}

// The binary beside the bench folder of the build tree.
std::string binaryPath()
{
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "zamorax";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/zamorax";
}

// The peak resident set of the real binary. GNU time reports it for its
// own child: a child of this process would count this process's memory,
// which the kernel carries over to it at exec.
void PeakMemory(benchmark::State& state)
{
    const char* timeTool = "/usr/bin/time";
    if (::access(timeTool, X_OK) != 0) {
        state.SkipWithError("GNU time (/usr/bin/time) is not installed");
        return;
    }
    std::string keys = root + "/keys";
    std::string report = root + "/maxrss";
    writeFile(keys, "q\n", 2);
    std::string bin = binaryPath();
    std::string scriptVar = "ZAMORAX_SCRIPT=" + keys;
    long peak = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, (root + "/DOCS").c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(timeTool), const_cast<char*>("-f"), const_cast<char*>("%M"),
                        const_cast<char*>("-o"), const_cast<char*>(report.c_str()),
                        const_cast<char*>(bin.c_str()), nullptr};
        char* envp[] = {const_cast<char*>(scriptVar.c_str()), const_cast<char*>("ZAMORAX_FEP=none"), nullptr};
        pid_t pid;
        int spawned = posix_spawn(&pid, timeTool, &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("cannot start /usr/bin/time");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("the binary did not end normally: " + bin).c_str());
            break;
        }
        FILE* f = std::fopen(report.c_str(), "r");
        if (f == nullptr || std::fscanf(f, "%ld", &peak) != 1) {
            state.SkipWithError("no report from /usr/bin/time");
            if (f)
                std::fclose(f);
            break;
        }
        std::fclose(f);
    }
    state.counters["maxrss_kb"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(LoadDocuments)->Name("LoadDocuments/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorDocuments)->Name("FloorDocuments/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScan)->Name("LoadScan/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorScan)->Name("FloorScan/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    makeFolders();
    // The machine takes the host working directory as its start directory.
    if (::chdir(root.c_str()) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeFolders();
    return 0;
}
