// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names of host files, as the loader uses them: one search of the
// directory, then every document opened by the DOS name the search gave.
//
//   OpenPlain/1024    1024 names that are their own DOS names (REPORT01.JSW):
//                     each open asks the host for the name as it is, no
//                     more; the floor
//   OpenAliased/1024  1024 lower-case, long and Japanese names, every one
//                     opened by its alias or converted name (LONGDO~1.JSW),
//                     which the search's listing of the folder gives
//   ...Changed/1024   the same, the folder changed just before each search
//                     (a name made and removed): its times cannot show the
//                     next change yet, so no listing is kept by them alone
//   ListAliased/1024  the listing alone: reading the directory and giving
//                     each name its DOS name (the directory just changed, so
//                     nothing is reused)
// The plain and the aliased runs start once both folders' last change lies
// far enough back, so a run's figures do not depend on how long the runs
// before it took.
//
// Targets: OpenAliased <= 1.5 x OpenPlain, and so with the folders changed
// (a lookup of an alias costs about what a lookup of a plain name does,
// once the directory is listed).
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

// A change to the host folder: a name made and removed.
void change(const std::string& folder)
{
    std::string marker = root + folder + "/x";
    touch(marker);
    ::unlink(marker.c_str());
}

void openAll(benchmark::State& state, const char* dir, const char* changed = nullptr)
{
    dosChdir(dir);
    if (!changed)
        ::usleep(150 * 1000);  // the last change far enough back
    int opened = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            change(changed);
            state.ResumeTiming();
        }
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
void OpenPlainChanged(benchmark::State& state) { openAll(state, "A:\\PLAIN", "/PLAIN"); }
void OpenAliasedChanged(benchmark::State& state) { openAll(state, "A:\\ALIAS", "/ALIAS"); }

void ListAliased(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        change("/ALIAS");  // the next listing reads the directory again
        state.ResumeTiming();
        DosFindData f;
        benchmark::DoNotOptimize(dosFindFirst("A:\\ALIAS\\NONE.XYZ", 0, &f));
    }
}

BENCHMARK(OpenPlain)->Name("OpenPlain/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAliased)->Name("OpenAliased/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPlainChanged)->Name("OpenPlainChanged/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAliasedChanged)->Name("OpenAliasedChanged/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(ListAliased)->Name("ListAliased/1024")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    makeFolders();
    benchmark::Initialize(&argc, argv);
    bench::Targets()
        .time("OpenAliased/1024", 1.5, "OpenPlain/1024")
        .time("OpenAliasedChanged/1024", 1.5, "OpenPlainChanged/1024")
        .run();
    benchmark::Shutdown();
    std::string cmd = "rm -rf '" + root + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
