// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names of host files: 8.3 upper case, Shift-JIS, aliases, lookups.
#include <algorithm>
#include <cstring>

#include "lib/broken_leads.h"
#include "platform/dos/dos_testing.h"
#include "platform/names/folder_watch.h"

namespace {

class DosNames : public DosTest {};

struct NameCase {
    std::string host;  // host name bytes
    std::string dos;   // DOS name bytes (Shift-JIS)
};

TEST_F(DosNames, HostNamesGetTheirDosNamesAndOpenByThem)
{
    const std::vector<NameCase> cases = {
        {"REPORT.JSW", "REPORT.JSW"},                           // fits as it is
        {"memo.jsw", "MEMO.JSW"},                               // upper-cased
        {"Report.JSW", "REPORT~1.JSW"},                         // REPORT.JSW is taken by the exact name
        {"LongName.jsw", "LONGNAME.JSW"},                       // eight fit
        {"LongNameTwo.jsw", "LONGNA~2.JSW"},                    // too long: the next free number
        {"LongNameThree.jsw", "LONGNA~1.JSW"},                  // numbered in host-name order
        {"a.b.c", "AB~1.C"},                                    // two dots
        {"my file.txt", "MYFILE~1.TXT"},                        // a blank
        {"x+y.jsw", "X_Y~1.JSW"},                               // a character DOS forbids
        {"FOO.", "FOO~1"},                                      // an empty extension
        {".profile", "PROFIL~1"},                               // a leading dot
        {utf8(u8"会議録.jsw"), "会議録.JSW"},                  // UTF-8 to Shift-JIS
        {utf8(u8"会議録メモ帳.jsw"), "会議録~1.JSW"},          // 12 bytes: cut before ~1, never in a character
        {utf8(u8"ト.jsw"), "ト.JSW"},                          // trail byte 67h stays lower case
        {utf8(u8"ｱｲｳ.jsw"), "ｱｲｳ.JSW"},                        // half-width katakana, one byte each
        {"\x95\xb6\x8f\x91.JSW", "\x95\xb6\x8f\x91.JSW"},       // not UTF-8 but Shift-JIS: taken as it is
        {"\xff\xfe.jsw", "__~1.JSW"},                           // neither: replaced, aliased
        {utf8(u8"😀.jsw"), "_~1.JSW"},                         // no CP932 form
        {utf8(u8"①.jsw"), "①.JSW"},                          // NEC row 13 is in CP932
    };
    tree.dir("d");
    for (const NameCase& c : cases)
        tree.file("d/" + c.host, c.host);
    ASSERT_EQ(start("A=%", "d"), 0);

    std::vector<std::string> listed = names("*.*", AttrHidden | AttrSystem);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_NE(std::find(listed.begin(), listed.end(), c.dos), listed.end());
        EXPECT_EQ(dosFile(c.dos.c_str()), c.host);
    }
    EXPECT_EQ(listed.size(), cases.size());
}

TEST_F(DosNames, LookupsIgnoreCaseAndKnowAliases)
{
    tree.file("lower.jsw", "lower");
    tree.file("Very Long Name.jsw", "long");
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosFile("lower.jsw"), "lower");
    EXPECT_EQ(dosFile("LOWER.JSW"), "lower");
    EXPECT_EQ(dosFile("Lower.Jsw"), "lower");
    EXPECT_EQ(dosFile("verylo~1.jsw"), "long");
    EXPECT_EQ(dosFile("A:\\VERYLO~1.JSW"), "long");
    // DOS cuts a long name to 8.3 before it looks.
    EXPECT_EQ(dosFile("LOWERCASE.JSWX"), "<fail>");
    tree.file("LOWERCAS.JSW", "cut");
    EXPECT_EQ(dosFile("LOWERCASE.JSWX"), "cut");
}

TEST_F(DosNames, AliasesStayWhileNamesComeAndGoBesideThem)
{
    tree.file("LongNameB.jsw", "b");
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosFile("LONGNA~1.JSW"), "b");
    EXPECT_EQ(dosFile("LONGNA~1.JSW"), "b");
    // A new name sorting first gets the next free number: a DOS path kept
    // through ~1 (the current directory, PATH, TMP) still names the same file.
    tree.file("LongNameA.jsw", "a");
    EXPECT_EQ(dosFile("LONGNA~1.JSW"), "b");
    EXPECT_EQ(dosFile("LONGNA~2.JSW"), "a");
    // A freed number goes to the next new name.
    unlink(tree.path("LongNameB.jsw").c_str());
    tree.file("LongNameC.jsw", "c");
    EXPECT_EQ(dosFile("LONGNA~2.JSW"), "a");
    EXPECT_EQ(dosFile("LONGNA~1.JSW"), "c");
}

TEST_F(DosNames, AliasNumbersPastNineShortenTheBase)
{
    for (int i = 0; i < 11; ++i)
        tree.file("longname" + std::to_string(10 + i) + ".jsw", std::to_string(i));
    tree.file("LONGN~10.JSW", "plain");  // already a DOS name: the alias skips it
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosFile("LONGNA~1.JSW"), "0");
    EXPECT_EQ(dosFile("LONGNA~9.JSW"), "8");
    EXPECT_EQ(dosFile("LONGN~10.JSW"), "plain");
    EXPECT_EQ(dosFile("LONGN~11.JSW"), "9");
    EXPECT_EQ(dosFile("LONGN~12.JSW"), "10");
}

TEST_F(DosNames, DanglingLinksAreNotListedButLinkedFilesAre)
{
    tree.file("REAL.JSW", "real");
    ASSERT_EQ(symlink(tree.path("REAL.JSW").c_str(), tree.path("LINK.JSW").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("GONE").c_str(), tree.path("DANGLE.JSW").c_str()), 0);
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(names("*.*", 0xFFFF), (std::vector<std::string>{"LINK.JSW", "REAL.JSW"}));
    EXPECT_EQ(dosFile("LINK.JSW"), "real");
    EXPECT_EQ(dosFile("DANGLE.JSW"), "<fail>");
    EXPECT_EQ(dosLastError(), DosErrFileNotFound);
}

TEST_F(DosNames, NamesDosRefusesFail)
{
    tree.file("A.JSW", "a");
    ASSERT_EQ(start("A=%"), 0);
    for (const char* bad : {"A*.JSW", "A?.JSW", "A B.JSW", "A|B.JSW", "A.JSW.X", ".JSW", "\x95"}) {
        SCOPED_TRACE(bad);
        EXPECT_LT(dosOpen(bad, OpenRead), 0);
        EXPECT_LT(dosCreate(bad, 0), 0);
    }
    EXPECT_FALSE(tree.exists("A B.JSW"));
}

// A broken lead byte never takes the byte after it: a "/" there still
// separates the components of a path, and no DOS name holds one. A host
// name that is no UTF-8 and holds one is no Shift-JIS either: it gets an
// alias.
TEST_F(DosNames, ABrokenLeadByteNeitherHidesASeparatorNorMakesAName)
{
    tree.dir("SUB");
    tree.file(std::string("B\x88 X.JSW"), "b");
    ASSERT_EQ(start("A=%"), 0);
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        std::string path = withBrokenLead(c, "SUB\\", "PAT");
        DosPath p;
        std::string last;
        int r = dosResolveDir(path.c_str(), p, last);
        if (c.after == "/") {
            EXPECT_EQ(r, -1);  // "\x88" is a folder component, and there is none
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(last, std::string(path.c_str() + 4));
        }
        std::string name;
        EXPECT_FALSE(dosCanonicalName(withBrokenLead(c, "A", "B.JSW"), name)) << name;
    }
    EXPECT_EQ(names("B*.*", 0), (std::vector<std::string>{"B_X~1.JSW"}));
}

TEST_F(DosNames, NewFilesGetUpperCaseHostNamesInUtf8)
{
    ASSERT_EQ(start("A=%"), 0);
    int h = dosCreate("new.jsw", 0);
    ASSERT_GE(h, 0);
    dosClose(h);
    EXPECT_TRUE(tree.exists("NEW.JSW"));
    h = dosCreate("文書.jsw", 0);
    ASSERT_GE(h, 0);
    dosClose(h);
    EXPECT_TRUE(tree.exists(utf8(u8"文書.JSW")));
    // A Shift-JIS name whose second byte is 5Ch is one name, not a path.
    h = dosCreate("表.JSW", 0);
    ASSERT_GE(h, 0);
    dosClose(h);
    EXPECT_TRUE(tree.exists(utf8(u8"表.JSW")));
    EXPECT_EQ(names("表.JSW", 0), (std::vector<std::string>{"表.JSW"}));
}

TEST_F(DosNames, HostNameWithControlBytesGetsAnAliasWithout)
{
    tree.file("a\nb.jsw", "x");
    ASSERT_EQ(start("A=%"), 0);
    std::vector<std::string> listed = names("*.*", 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], "A_B~1.JSW");
    EXPECT_EQ(dosFile("A_B~1.JSW"), "x");
}

}  // namespace

namespace {

// Names asked one by one (a DOS name by its case variants, a host name's
// DOS name by the variants that would claim it), found among the folder's
// names read once, or taken from a kept listing agree with the names a
// listing of the whole folder gives, whatever the mix of cases beside them;
// so do the directories a path steps into.
TEST_F(DosNames, NamesFoundWithoutAListingAgreeWithTheListing)
{
    const std::vector<std::string> hosts = {
        "Zam.cfg", "zam.CFG", "zam.cfg", "Bin", "bin", "usr", "ETC", "etc", "Etc",
        "abc~1", "abcdefghij.txt", "LongerName.jsw", "MiXeD.JsW", "seventh", "Seventh"};
    tree.dir("d");
    for (const std::string& h : hosts)
        tree.file("d/" + h, h);
    for (const char* sub : {"d/Sub", "d/sub", "d/Sub Folder"})
        tree.dir(sub);
    ASSERT_EQ(symlink("Sub", tree.path("d/dlink").c_str()), 0);
    ASSERT_EQ(symlink("usr", tree.path("d/flink").c_str()), 0);
    ASSERT_EQ(start("A=%", "d"), 0);
    std::string dir = tree.path("d");
    const std::vector<DosDirEntry>* listing = dosListDirectory(dir);
    ASSERT_NE(listing, nullptr);
    const std::vector<DosDirEntry> listed = *listing;
    ASSERT_EQ(listed.size(), hosts.size() + 5);
    usleep(150 * 1000);  // settled: a folder changed just now is asked name by name anyway
    enum Mode { Asked, ReadOnce, Listed };
    for (Mode mode : {Asked, ReadOnce, Listed}) {
        SCOPED_TRACE(mode == Asked ? "asked name by name" : mode == ReadOnce ? "names read once" : "kept listing");
        dosListSmallFolders(mode != Asked);
        auto fresh = [&] {
            dosDirectoryChanged(dir);
            if (mode == Listed) {
                ASSERT_NE(dosListDirectory(dir), nullptr);
            }
        };
        for (const DosDirEntry& e : listed) {
            SCOPED_TRACE(e.host + " " + e.dos);
            fresh();
            EXPECT_EQ(dosNameOfHost(dir, e.host), e.dos);
            fresh();
            std::string host;
            EXPECT_EQ(dosLookupName(dir, e.dos, host), 1);
            EXPECT_EQ(host, e.host);
            fresh();
            host.clear();
            EXPECT_EQ(dosLookupDirectory(dir, e.dos, host), e.kind == DosEntryKind::Directory ? 1 : 0);
            EXPECT_EQ(host, e.host);
        }
        fresh();
        std::string host;
        EXPECT_EQ(dosLookupName(dir, "NONE.CFG", host), 0);
        EXPECT_EQ(dosLookupDirectory(dir, "NONE", host), 0);
        EXPECT_EQ(dosLookupName(tree.path("d/usr"), "ZAM.CFG", host), -1);  // no directory
    }
    dosListSmallFolders(true);
}

// A change made between two opens is seen by the second, whether the
// folder's times can show it (its last change lay far enough back), a watch
// reports it (the folder changed just now), or neither does and the folder
// is read again for each open.
TEST_F(DosNames, ANameMadeOrRenamedBetweenTwoOpensIsSeen)
{
    struct Change {
        const char* what;
        void (*make)(const TempTree& tree, const std::string& d);
        const char* alias;  // opened after the change
        const char* gives;
    };
    const std::vector<Change> changes = {
        {"a new long name takes the next number",
         [](const TempTree& t, const std::string& d) { t.file(d + "/long name b.jsw", "b"); }, "LONGNA~2.JSW", "b"},
        {"a new long name takes the number a rename freed",
         [](const TempTree& t, const std::string& d) {
             ASSERT_EQ(rename(t.path(d + "/long name a.jsw").c_str(), t.path(d + "/SHORT.JSW").c_str()), 0);
             t.file(d + "/long name b.jsw", "b");
         },
         "LONGNA~1.JSW", "b"},
        {"a host name of the alias's own bytes takes it",
         [](const TempTree& t, const std::string& d) { t.file(d + "/LONGNA~1.JSW", "own"); }, "LONGNA~1.JSW", "own"},
    };
    enum Mode { Settled, Watched, Unwatched };
    std::vector<std::string> folders;
    for (size_t i = 0; i < changes.size() * 3; ++i) {
        folders.push_back("D" + std::to_string(i));
        tree.dir(folders.back());
        tree.file(folders.back() + "/long name a.jsw", "a");
    }
    ASSERT_EQ(start("A=%"), 0);
    usleep(150 * 1000);  // the folders of the settled runs are not changed again
    size_t next = 0;
    for (Mode mode : {Settled, Watched, Unwatched}) {
        dosWatchFolders(mode != Unwatched);
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(mode == Settled ? "settled: " : mode == Watched ? "watched: " : "unwatched: ") +
                         c.what);
            std::string d = folders[next++];
            if (mode != Settled)
                tree.file(d + "/x");  // changed just now
            std::string dos = "A:\\" + d + "\\";
            EXPECT_EQ(names((dos + "*.*").c_str(), 0).size(), mode == Settled ? 1u : 2u);
            EXPECT_EQ(dosFile((dos + "LONGNA~1.JSW").c_str()), "a");
            EXPECT_EQ(dosFile((dos + c.alias).c_str()), c.alias == std::string("LONGNA~1.JSW") ? "a" : "<fail>");
            c.make(tree, d);
            EXPECT_EQ(dosFile((dos + c.alias).c_str()), c.gives);
        }
    }
    dosWatchFolders(true);
}

// A folder changed just now is read once for all the lookups made after
// (its watch tells that nothing changed since), and again after a change.
TEST_F(DosNames, AFolderChangedJustNowIsReadOnceForItsLookups)
{
    tree.dir("d");
    for (int i = 0; i < 20; ++i)
        tree.file("d/long document " + std::to_string(10 + i) + ".jsw", std::to_string(i));
    tree.file("listings.log");
    EnvGuard guard({"ZAMORAX_LISTINGS_LOG"});
    setenv("ZAMORAX_LISTINGS_LOG", tree.path("listings.log").c_str(), 1);
    ASSERT_EQ(start("A=%", "d"), 0);
    auto reads = [&] {
        std::string text = tree.read("listings.log");
        return std::count(text.begin(), text.end(), '\n');
    };
    long before = reads();
    std::vector<std::string> listed = names("*.JSW", 0);
    ASSERT_EQ(listed.size(), 20u);
    for (const std::string& n : listed)
        EXPECT_NE(dosFile(n.c_str()), "<fail>") << n;
    EXPECT_EQ(reads() - before, 1);
    tree.file("d/long document 99.jsw", "new");
    EXPECT_EQ(dosFile("LONGDO~9.JSW"), "8");
    EXPECT_EQ(dosFile("LONGD~21.JSW"), "new");
    EXPECT_EQ(reads() - before, 2);
}

}  // namespace

namespace {

// What a load keeps: directories and Ichitaro documents.
bool directoriesAndJsw(const char* name, bool directory)
{
    const char* dot = std::strchr(name, '.');
    return directory || (dot && std::strcmp(dot, ".JSW") == 0);
}
bool onlyJswFiles(const char* name, bool directory) { return !directory && directoriesAndJsw(name, false); }

std::string extensionOf(const std::string& dos)
{
    size_t dot = dos.find('.');
    return dot == std::string::npos ? std::string() : dos.substr(dot + 1);
}

// A listing that keeps some classes of names gives each entry it keeps the
// DOS name the whole listing gives it (collisions across kinds and cases,
// aliases numbered among their siblings, names in "~"), keeps every entry
// its keep takes, and nothing of the names that cannot meet those.
TEST_F(DosNames, AListingOfSomeNamesGivesThemTheNamesOfTheWholeListing)
{
    tree.dir("d");
    for (const char* f : {"REPORT.JSW", "Report.jsw", "Minutes of May.jsw", "Minutes of June.jsw",
                          "minute~1.jsw", "~LOCK.DAT", "SUB.DAT", "SUBDIR", "notes.txt"})
        tree.file(std::string("d/") + f, f);
    tree.file("d/" + utf8(u8"会議録.jsw"));
    tree.file("d/" + utf8(u8"会議録メモ帳.jsw"));
    for (const char* dir : {"report.jsw", "Sub.dat", "Subdir", "Long Folder Name"})
        tree.dir(std::string("d/") + dir);
    // A class of a hundred names beside the folder Sub.dat, whose own name
    // they decide (SUB.DAT takes it), and two hundred that meet nothing kept.
    for (int i = 0; i < 100; ++i)
        tree.file("d/S" + std::to_string(1000 + i) + ".DAT");
    for (int i = 0; i < 200; ++i) {
        tree.file("d/F" + std::to_string(1000 + i) + ".DAT");
        tree.file("d/Other long name " + std::to_string(i) + ".txt");
    }
    ASSERT_EQ(start("A=%", "d"), 0);
    std::string dir = tree.path("d");
    EnvGuard guard({"ZAMORAX_NO_DTYPE"});
    for (bool ignoreTypes : {false, true}) {
        if (ignoreTypes)
            setenv("ZAMORAX_NO_DTYPE", "1", 1);
        else
            unsetenv("ZAMORAX_NO_DTYPE");
        for (DosFindWant keep : {directoriesAndJsw, onlyJswFiles}) {
            SCOPED_TRACE(std::string(ignoreTypes ? "no types, " : "types, ") +
                         (keep == onlyJswFiles ? "documents" : "folders and documents"));
            dosDirectoryChanged(dir);  // a whole listing kept from before would serve it
            std::vector<DosDirEntry> some = *dosListDirectory(dir, keep);
            std::vector<DosDirEntry> all = *dosListDirectory(dir);
            ASSERT_EQ(all.size(), 515u);
            size_t taken = 0;
            for (const DosDirEntry& e : all) {
                std::string standIn = "_." + extensionOf(e.dos);
                bool takes = e.kind != DosEntryKind::Other && keep(standIn.c_str(), e.kind == DosEntryKind::Directory);
                auto it = std::find_if(some.begin(), some.end(), [&](const DosDirEntry& s) { return s.host == e.host; });
                if (it != some.end()) {
                    EXPECT_EQ(it->dos, e.dos) << e.host;
                    EXPECT_EQ(it->kind, e.kind) << e.host;
                }
                EXPECT_TRUE(!takes || it != some.end()) << e.host << " taken but not kept";
                taken += takes;
                EXPECT_FALSE(it != some.end() && (e.host[0] == 'F' || e.host[0] == 'O')) << e.host << " kept";
            }
            EXPECT_GE(taken, 7u);
            EXPECT_TRUE(std::is_sorted(some.begin(), some.end(),
                                       [](const DosDirEntry& a, const DosDirEntry& b) { return a.dos < b.dos; }));
            EXPECT_LT(some.size(), 130u);
        }
    }
    const std::vector<DosDirEntry>& all = *dosListDirectory(dir);
    auto dosOf = [&](const std::string& host) {
        for (const DosDirEntry& e : all)
            if (e.host == host)
                return e.dos;
        return std::string("<none>");
    };
    EXPECT_EQ(dosOf("Sub.dat"), "SUB~1.DAT");
    EXPECT_EQ(dosOf("report.jsw"), "REPORT~2.JSW");
    EXPECT_EQ(dosOf("Minutes of June.jsw"), "MINUTE~2.JSW");
    EXPECT_EQ(dosOf("Minutes of May.jsw"), "MINUTE~3.JSW");
}

// A listing of some classes leaves the aliases given to the others as
// they were: the next whole listing still finds them.
TEST_F(DosNames, AListingOfSomeNamesLeavesTheAliasesOfTheOthers)
{
    tree.file("LongNameB.txt", "b");
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosFile("LONGNA~1.TXT"), "b");
    tree.file("LongNameA.txt", "a");
    ASSERT_NE(dosListDirectory(tree.root, onlyJswFiles), nullptr);
    EXPECT_EQ(dosFile("LONGNA~1.TXT"), "b");
    EXPECT_EQ(dosFile("LONGNA~2.TXT"), "a");
}

}  // namespace
