// SPDX-License-Identifier: GPL-3.0-or-later
// Directory loading against its floor, each in the same run.
//
//   LoadDocuments/Mapped   loadDirectory on 1023 documents and "..", drive
//                          A: mapped to the folder's parent
//   LoadDocuments/Root     the same with the default mapping A: = /
//   FloorDocuments         list the folder (entry types from readdir), then
//                          open, pread 64 bytes at 64, close each document
//   FloorDocumentsStat     the same with a stat of every entry
//   FloorDocumentsFstat    the floor with an fstat of each open document
//                          (the date and size of its row)
//   LoadAmong/N            1023 documents among N other files (N from
//                          ZAMBENCH_OTHERS, 100,000 unless set)
//   FloorAmong, FloorAmongStat   the two floors on that folder
//   LoadScan/First         the 100,000-file folder with a fresh listing each time
//                          (every LoadDocuments and LoadAmong load is one too)
//   LoadScan/Return        the same folder loaded again after a subfolder
//   PeakMemory/Docs, PeakMemory/Among   the real binary on those folders,
//                          one key (q): peak resident set (maxrss_kb, GNU time)
//
// Targets: LoadDocuments <= 1.3 x FloorDocuments; LoadAmong <= 1.3 x
// FloorAmongStat and <= 2 x FloorAmong; LoadScan/Return <= LoadScan/First;
// peak RSS <= 8 MiB. The folders are made once in a fresh temporary
// directory and removed at the end.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "docs/catalogue.h"
#include "frame/loader.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "targets.h"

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

int othersCount()
{
    const char* n = std::getenv("ZAMBENCH_OTHERS");
    return n ? std::atoi(n) : 100000;
}

// DOCS: 1023 documents with 60-byte titles (with ".." 1024 rows). MANY:
// 100,000 empty files whose extension is no document's, and MANY/SUB.
// AMONG: the 1023 documents among othersCount() such files.
void makeFolders()
{
    char tmpl[] = "/tmp/zambench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    root = tmpl;
    for (const char* d : {"/DOCS", "/MANY", "/MANY/SUB", "/AMONG"})
        ::mkdir((root + d).c_str(), 0755);
    char doc[256];
    std::memset(doc, 0, sizeof doc);
    std::memset(doc + 64, 'T', 60);
    static const char* const Exts[] = {"JSW", "JAW", "JSH", "JAC", "JAH", "JBW", "CTL"};
    for (int i = 0; i < 1023; ++i) {
        char name[32];
        for (const char* d : {"DOCS", "AMONG"}) {
            std::snprintf(name, sizeof name, "/%s/D%05d.%s", d, i, Exts[i % 7]);
            writeFile(root + name, doc, sizeof doc);
        }
    }
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/MANY/F%06d.DAT", i);
        writeFile(root + name, "", 0);
    }
    for (int i = 0, n = othersCount(); i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/AMONG/F%07d.DAT", i);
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

// The floor: what any loader of these rows must ask of the host; with
// statAll, a stat of every entry as a loader without entry types makes;
// with fstatDocs, a stat of each open document, for the date and size a
// row shows.
int floorLoad(const std::string& dir, bool statAll, bool fstatDocs = false)
{
    DIR* d = ::opendir(dir.c_str());
    int dfd = ::dirfd(d);
    int rows = 0;
    char title[64];
    while (dirent* e = ::readdir(d)) {
        bool regular = e->d_type == DT_REG;
        if (statAll || e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dfd, e->d_name, &st, 0) != 0)
                continue;
            regular = S_ISREG(st.st_mode);
        }
        if (!regular || !isDocumentName(e->d_name))
            continue;
        int fd = ::openat(dfd, e->d_name, O_RDONLY);
        if (fstatDocs) {
            struct stat st;
            benchmark::DoNotOptimize(::fstat(fd, &st));
        }
        benchmark::DoNotOptimize(::pread(fd, title, sizeof title, 64));
        ::close(fd);
        ++rows;
    }
    ::closedir(d);
    return rows;
}

// The process's user and system CPU time (all its threads) over a
// benchmark's iterations, per iteration in ms.
struct CpuSplit {
    rusage start{};
    CpuSplit() { ::getrusage(RUSAGE_SELF, &start); }
    static double ms(const timeval& a, const timeval& b)
    {
        return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_usec - a.tv_usec) / 1e3;
    }
    void report(benchmark::State& state) const
    {
        rusage end{};
        ::getrusage(RUSAGE_SELF, &end);
        double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
        state.counters["user_ms"] = ms(start.ru_utime, end.ru_utime) / n;
        state.counters["sys_ms"] = ms(start.ru_stime, end.ru_stime) / n;
    }
};

// The machine started afresh with drive A: mapped as given.
bool startMachine(const std::string& mapping, const std::string& startDir)
{
    ::setenv("ZAMORAX_DRIVES", mapping.c_str(), 1);
    if (::chdir(startDir.c_str()) != 0)
        return false;
    dosResetDrives();
    return dosStart() == 0;
}

// Each load as a first one: what the machine knows of the folder's names
// is dropped before it, so the folder is read again.
void loadIn(benchmark::State& state, const std::string& mapping, const char* folder)
{
    std::string dir = root + "/" + folder;
    if (!startMachine(mapping, dir)) {
        state.SkipWithError("cannot start the machine in the folder");
        return;
    }
    FrameState frame;
    CpuSplit cpu;
    for (auto _ : state) {
        state.PauseTiming();
        dosDirectoryChanged(dir);
        state.ResumeTiming();
        loadDirectory(frame);
        benchmark::DoNotOptimize(frame.program.list.dir.count);
    }
    cpu.report(state);
    state.counters["rows"] = frame.program.list.dir.count;
}

void LoadDocumentsMapped(benchmark::State& state) { loadIn(state, "A=" + root, "DOCS"); }
void LoadDocumentsRoot(benchmark::State& state) { loadIn(state, "A=/", "DOCS"); }
void LoadAmong(benchmark::State& state) { loadIn(state, "A=" + root, "AMONG"); }

void floorIn(benchmark::State& state, const char* folder, bool statAll, bool fstatDocs = false)
{
    int rows = 0;
    CpuSplit cpu;
    for (auto _ : state)
        rows = floorLoad(root + "/" + folder, statAll, fstatDocs);
    cpu.report(state);
    state.counters["rows"] = rows;
}

void FloorDocuments(benchmark::State& state) { floorIn(state, "DOCS", false); }
void FloorDocumentsFstat(benchmark::State& state) { floorIn(state, "DOCS", false, true); }
void FloorDocumentsStat(benchmark::State& state) { floorIn(state, "DOCS", true); }
void FloorAmong(benchmark::State& state) { floorIn(state, "AMONG", false); }
void FloorAmongStat(benchmark::State& state) { floorIn(state, "AMONG", true); }

// The big folder: listed afresh each time (as a first load finds it), or
// loaded on coming back from its subfolder.
void LoadScanFirst(benchmark::State& state)
{
    if (!startMachine("A=" + root, root + "/MANY")) {
        state.SkipWithError("cannot start the machine in the folder");
        return;
    }
    std::string many = root + "/MANY";
    FrameState frame;
    for (auto _ : state) {
        state.PauseTiming();
        dosDirectoryChanged(many);
        state.ResumeTiming();
        loadDirectory(frame);
    }
}

void LoadScanReturn(benchmark::State& state)
{
    if (!startMachine("A=" + root, root + "/MANY")) {
        state.SkipWithError("cannot start the machine in the folder");
        return;
    }
    FrameState frame;
    loadDirectory(frame);
    for (auto _ : state) {
        state.PauseTiming();
        dosChdir("SUB");
        loadDirectory(frame);
        dosChdir("..");
        state.ResumeTiming();
        loadDirectory(frame);
    }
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
void peakMemoryIn(benchmark::State& state, const char* folder)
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
        posix_spawn_file_actions_addchdir_np(&actions, (root + "/" + folder).c_str());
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

void PeakMemoryDocs(benchmark::State& state) { peakMemoryIn(state, "DOCS"); }
void PeakMemoryAmong(benchmark::State& state) { peakMemoryIn(state, "AMONG"); }

}  // namespace

BENCHMARK(LoadDocumentsMapped)->Name("LoadDocuments/Mapped")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDocumentsRoot)->Name("LoadDocuments/Root")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorDocumentsStat)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorDocumentsFstat)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAmong)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorAmong)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorAmongStat)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScanFirst)->Name("LoadScan/First")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScanReturn)->Name("LoadScan/Return")->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemoryDocs)->Name("PeakMemory/Docs")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemoryAmong)->Name("PeakMemory/Among")->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    makeFolders();
    // The machine takes the host working directory as its start directory.
    if (::chdir(root.c_str()) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    bench::Targets()
        .time("LoadDocuments/Mapped", 1.3, "FloorDocuments")
        .time("LoadDocuments/Root", 1.3, "FloorDocuments")
        .time("LoadAmong", 1.3, "FloorAmongStat")
        .time("LoadAmong", 2.0, "FloorAmong")
        .time("LoadScan/Return", 1.0, "LoadScan/First")
        .counter("PeakMemory/Docs/iterations:3", "maxrss_kb", 8192)
        .counter("PeakMemory/Among/iterations:3", "maxrss_kb", 8192)
        .run();
    benchmark::Shutdown();
    removeFolders();
    return 0;
}
