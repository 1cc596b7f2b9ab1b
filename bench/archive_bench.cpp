// SPDX-License-Identifier: GPL-3.0-or-later
// Listing the titles of a 512-member archive against lhasa.
//
//   ListTitles     readArchiveMembers on BIG.LZH: 512 -lh5- documents, each
//                  header read and the start of each member decoded for its
//                  title (the archive view's whole work before it draws)
//   LhasaList      `lhasa l BIG.LZH` on the same archive, output to /dev/null
//                  (a process of its own: start-up included, as a user sees it)
//   LhasaListSelf  the same with its start-up measured alone: `lhasa l` on an
//                  archive of one member, to be taken off LhasaList
//   MemberStarts   the header walk and the start of each member decoded, the
//                  archive in memory: BIG.LZH (/0), and TEN.LZH (/1), 10
//                  documents of 2 KB that are a title among zeros (the
//                  archives of the --list benchmark); time per member
//
// Target: ListTitles no slower than LhasaList. The archive is made once, at
// start, by the bundled lha (build/libexec/zamorax/lha), or by jlha when the
// bundled one is not built, from 512 documents of 2-6 KB of text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/browse.h"
#include "decoders/lh5.h"
#include "lzh/lzh.h"
#include "docs/catalogue.h"
#include "targets.h"

extern char** environ;

namespace {

std::string root;  // host path of the temporary folder (an 8.3 name under /tmp)

std::string buildDir() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));   // .../bench
    return dir.substr(0, dir.rfind('/'));
}

int run(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void makeArchives() {
    char tmpl[] = "/tmp/zbXXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    root = tmpl;
    static const char* const Words[] = {"会議", "report ", "予算 ", "quarterly ", "図面", "minutes ", "計画 ", "draft "};
    std::vector<std::string> names;
    unsigned seed = 12345;
    for (int i = 0; i < 512; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%03d.%s", i, i % 4 == 3 ? "JSH" : "JSW");
        names.push_back(name);
        std::string doc(64, '\0');
        std::string title = "第" + std::to_string(i) + "号 議事録";
        title.resize(64, '\0');
        doc += title;
        size_t size = 2048 + (i * 37 % 4096);
        while (doc.size() < size) {
            seed = seed * 1103515245 + 12345;
            doc += Words[(seed >> 16) % 8];
        }
        FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
        std::fwrite(doc.data(), 1, doc.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> sparse;
    for (int i = 0; i < 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%02d.JSW", i);
        sparse.push_back(name);
        std::string doc(2048, '\0');
        std::string title = "会議の記録 第" + std::to_string(i) + "回";
        doc.replace(64, title.size(), title);
        FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
        std::fwrite(doc.data(), 1, doc.size(), f);
        std::fclose(f);
    }
    std::string lha = buildDir() + "/libexec/zamorax/lha";
    std::vector<std::string> big, one, ten;
    if (::access(lha.c_str(), X_OK) == 0) {
        big = {lha, "u", "-m", "BIG"};
        one = {lha, "u", "-m", "ONE", "D000.JSW"};
        ten = {lha, "u", "-m", "TEN"};
    } else {
        big = {"jlha", "c1o5", "BIG.LZH"};
        one = {"jlha", "c1o5", "ONE.LZH", "D000.JSW"};
        ten = {"jlha", "c1o5", "TEN.LZH"};
    }
    big.insert(big.end(), names.begin(), names.end());
    ten.insert(ten.end(), sparse.begin(), sparse.end());
    if (run(big, root) != 0 || run(one, root) != 0 || run(ten, root) != 0) {
        std::fprintf(stderr, "could not make the archives in %s\n", root.c_str());
        std::exit(1);
    }
}

void removeFolder() {
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());
}

std::string dosPath(const std::string& host) {
    std::string dos = "A:";
    for (char c : host) dos += c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return dos;
}

void ListTitles(benchmark::State& state) {
    std::string archive = dosPath(root + "/BIG.LZH");
    int rows = 0;
    ProgramContext ctx;
    for (auto _ : state) {
        DosFile* file = dosFopen(archive.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open BIG.LZH");
            return;
        }
        DosArchiveInput input(file);
        ArchiveWalk walk{};
        walk.archiveFile = &input;
        ctx.list.archive.count = 0;
        MembersRead read = readArchiveMembers(ctx, walk);
        dosFclose(file);
        if (read != MembersAll) {
            state.SkipWithError("the walk did not reach the archive's end");
            return;
        }
        rows = ctx.list.archive.count;
        releaseCatalogue(&ctx.list.archive);
    }
    state.counters["rows"] = rows;
    if (rows != 512) state.SkipWithError("not every member was listed");
}

void MemberStarts(benchmark::State& state) {
    const char* name = state.range(0) == 0 ? "/BIG.LZH" : "/TEN.LZH";
    std::vector<uint8_t> image;
    if (FILE* f = std::fopen((root + name).c_str(), "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) image.insert(image.end(), buf, buf + n);
        std::fclose(f);
    }
    static MemberDecoder decoder;
    uint8_t start[144];
    char member[MemberNameSize];
    int members = 0;
    unsigned sum = 0;
    for (auto _ : state) {
        MemoryArchiveInput input(image.data(), image.size());
        ArchiveWalk walk{};
        walk.archiveFile = &input;
        members = 0;
        while (readMemberHeader(walk, member)) {
            if (decodeMemberStart(decoder, walk, start, sizeof start) == 0) sum += start[64];
            members++;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * members);
    state.counters["members"] = members;
    if (members != (state.range(0) == 0 ? 512 : 10)) state.SkipWithError("not every member was read");
}

void lhasaList(benchmark::State& state, const char* archive) {
    for (auto _ : state) {
        if (run({"lhasa", "l", archive}, root) != 0) {
            state.SkipWithError("lhasa l failed (is lhasa installed?)");
            return;
        }
    }
}

void LhasaList(benchmark::State& state) { lhasaList(state, "BIG.LZH"); }
void LhasaListSelf(benchmark::State& state) { lhasaList(state, "ONE.LZH"); }

}  // namespace

BENCHMARK(ListTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(LhasaList)->Unit(benchmark::kMillisecond);
BENCHMARK(LhasaListSelf)->Unit(benchmark::kMillisecond);
BENCHMARK(MemberStarts)->Arg(0)->Arg(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeArchives();
    bench::Targets().time("ListTitles", 1.0, "LhasaList").run();
    benchmark::Shutdown();
    removeFolder();
    return 0;
}
