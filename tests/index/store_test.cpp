// SPDX-License-Identifier: GPL-3.0-or-later
// The index database: what a committed transaction wrote is found by its
// terms and read back whole, after reopening too; a rolled back one left
// nothing; a changed file is a new id and its old id is gone for good;
// joining segments keeps every file that is there and drops the lists of
// those gone; a damaged file or another program's database is told, and a
// damaged one is put aside for a new one.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "index/fold.h"
#include "index/store.h"

namespace {

// Gives each test a directory of its own and a TitleIndex that is not yet open. The tests open it
// themselves, because creating, reopening and refusing a file are part of what is checked. put has
// to be called between beginWrite and commitWrite, while the lookups below also work outside a
// transaction.
class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, since mkdtemp writes the name it chose over the
        // X's.
        char pattern[] = "/tmp/zamstoreXXXXXX";
        dir_ = mkdtemp(pattern);
        file_ = dir_ + "/index.db";
    }
    void TearDown() override
    {
        // The database is closed before its directory is removed, also when a test stopped early
        // at a failed ASSERT.
        index_.close();
        std::string rm = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(rm.c_str()), 0);
    }

    // A document on its own has an empty member name and a time in seconds, which may be negative.
    // The length is taken with strlen, which works for Shift-JIS because no character in it
    // contains a zero byte.
    static TitleRecord document(const char* sjisTitle, long long seconds = 888888888)
    {
        return titleRecordOf("", 1, sjisTitle, int(std::strlen(sjisTitle)), 1024, seconds);
    }
    // A member of an archive has its packed DOS date and time in place of seconds: 0x2465 is 5
    // March 1998 and 0x5A00 is 11:16. Setting fromDos marks which of the two forms the record
    // uses.
    static TitleRecord member(const char* name, const char* sjisTitle)
    {
        TitleRecord r = titleRecordOf(name, 2, sjisTitle, int(std::strlen(sjisTitle)), 4096, 0);
        r.fromDos = true;
        r.dosDate = 0x2465;
        r.dosTime = 0x5A00;
        return r;
    }
    // Stores a file under the name with all its titles at once; a name already in the folder gets
    // its old entry replaced. The modification time is the same for each file, in nanoseconds, so
    // that a loss of precision would show on reading back.
    bool put(int64_t folder, const std::string& name, const std::vector<TitleRecord>& titles, int64_t ino = 1)
    {
        EncodedTitles e;
        encodeTitles(titles, e);
        FileState st;
        st.ino = ino;
        st.mtime = 1700000000123456789;
        return index_.putFile(folder, name, st, e);
    }
    // The ids of files whose titles hold a character (one term).
    std::vector<int64_t> holding(char16_t ch)
    {
        // These ids come straight from the posting lists, which may still name files that were
        // dropped, so a test that wants living files has to ask fileById as well.
        std::vector<int64_t> ids;
        EXPECT_TRUE(index_.termIds(ch, ids));
        return ids;
    }
    int64_t idOf(int64_t folder, const std::string& name)
    {
        std::vector<StoredFile> files;
        EXPECT_TRUE(index_.filesOf(folder, files));
        for (const StoredFile& f : files)
            if (f.name == name)
                return f.id;
        // 0 stands for a name that is not in the folder.
        return 0;
    }

    std::string dir_;
    std::string file_;
    TitleIndex index_;
};

}  // namespace

TEST_F(Store, ACommittedTransactionIsFoundAndReadBackWholeAfterReopening)
{
    ASSERT_TRUE(index_.open(file_, true)) << index_.errorText();
    ASSERT_TRUE(index_.beginWrite());
    // With true the folder is created if it is new. With false it is only looked up, and 0 means
    // that there is none.
    int64_t folder = index_.folderId("/docs/old", true);
    ASSERT_GT(folder, 0);
    ASSERT_TRUE(put(folder, "REPORT.JSW", {document("定例会議", -86400)}, 7));
    ASSERT_TRUE(put(folder, "PACKED.LZH", {member("A.JSH", "会社の地図"), member("B.JSW", "")}, 8));
    ASSERT_TRUE(index_.commitWrite());
    index_.close();

    // Reopened without leave to create, so what is found from here on was read from the disk.
    ASSERT_TRUE(index_.open(file_, false));
    EXPECT_EQ(index_.folderId("/docs/old", false), folder);
    std::vector<int64_t> both = holding(u'会');
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(holding(u'議').size(), 1u);
    std::vector<int64_t> pair;
    // Both files hold 会, but only the report has 議 right after it; the archive has 会社. The pair
    // term therefore tells apart what the single character cannot.
    ASSERT_TRUE(index_.termIds(pairTerm(u'会', u'議'), pair));
    EXPECT_EQ(pair, std::vector<int64_t>{idOf(folder, "REPORT.JSW")});

    StoredFile packed;
    std::vector<TitleRecord> titles;
    ASSERT_EQ(index_.fileById(idOf(folder, "PACKED.LZH"), packed, titles), 1);
    EXPECT_EQ(packed.folder, folder);
    EXPECT_EQ(packed.name, "PACKED.LZH");
    EXPECT_EQ(packed.state.ino, 8);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].member, "A.JSH");
    EXPECT_EQ(std::string(titles[0].title, titles[0].titleLength), "会社の地図");
    EXPECT_TRUE(titles[0].fromDos);
    EXPECT_EQ(titles[0].dosDate, 0x2465);
    EXPECT_EQ(titles[0].dosTime, 0x5A00);
    // A member without a title still has its record, so the order and number of the members are
    // kept.
    EXPECT_EQ(titles[1].titleLength, 0);
    ASSERT_EQ(index_.fileById(idOf(folder, "REPORT.JSW"), packed, titles), 1);
    EXPECT_EQ(titles[0].seconds, -86400);  // a date before 1970
    EXPECT_FALSE(titles[0].fromDos);

    std::vector<StoredFile> files;
    ASSERT_TRUE(index_.filesOf(folder, files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "PACKED.LZH");  // in name order
    EXPECT_EQ(files[1].state.ino, 7);
    EXPECT_EQ(files[1].state.mtime, 1700000000123456789);
    std::string path;
    EXPECT_EQ(index_.folderPath(folder, path), 1);
    EXPECT_EQ(path, "/docs/old");
}

TEST_F(Store, ASegmentEndedInATransactionKeepsItsFilesAndCountsThoseDroppedLater)
{
    ASSERT_TRUE(index_.open(file_, true)) << index_.errorText();
    ASSERT_TRUE(index_.beginWrite());
    int64_t folder = index_.folderId("/docs", true);
    ASSERT_TRUE(put(folder, "A.JSW", {document("会議")}));
    ASSERT_TRUE(put(folder, "B.JSW", {document("会社")}));
    // Closes the segment with A and B in it while the transaction stays open; C then goes into a
    // second one.
    ASSERT_TRUE(index_.endSegment());
    ASSERT_TRUE(put(folder, "C.JSW", {document("会計")}));
    ASSERT_TRUE(index_.dropFile(folder, "A.JSW"));  // of the segment before
    ASSERT_TRUE(index_.commitWrite());
    index_.close();

    ASSERT_TRUE(index_.open(file_, false));
    std::vector<int64_t> ids = holding(u'会');
    std::vector<std::string> found;
    for (int64_t id : ids) {
        StoredFile f;
        std::vector<TitleRecord> titles;
        // The list of the first segment may still name A, which was dropped after that segment had
        // been written. Asking for the file itself filters it out.
        if (index_.fileById(id, f, titles) == 1)
            found.push_back(f.name);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"B.JSW", "C.JSW"}));
    EXPECT_EQ(index_.fileCount(), 2);
    index_.close();
    // Two segments, the file dropped counted in the one that holds it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Read with SQLite directly, as the counts are not visible through the index, and after the
    // index was closed.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hi - lo + 1, rows, dead FROM segments ORDER BY lo", -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::vector<int64_t>> segments;
    while (sqlite3_step(st) == SQLITE_ROW)
        segments.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)});
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The first segment spans two ids with two rows, one of them dead (A); the second holds C
    // alone.
    EXPECT_EQ(segments, (std::vector<std::vector<int64_t>>{{2, 2, 1}, {1, 1, 0}}));
}

TEST_F(Store, ARolledBackTransactionLeavesNothing)
{
    ASSERT_TRUE(index_.open(file_, true));
    ASSERT_TRUE(index_.beginWrite());
    int64_t folder = index_.folderId("/docs", true);
    ASSERT_TRUE(put(folder, "A.JSW", {document("会議")}));
    index_.rollbackWrite();
    // The folder was created in the same transaction, so it has to vanish together with the file.
    EXPECT_EQ(index_.folderId("/docs", false), 0);
    EXPECT_TRUE(holding(u'会').empty());
    EXPECT_EQ(index_.fileCount(), 0);
}

TEST_F(Store, AChangedOrDroppedFilesIdIsGoneForGood)
{
    ASSERT_TRUE(index_.open(file_, true));
    ASSERT_TRUE(index_.beginWrite());
    int64_t folder = index_.folderId("/docs", true);
    ASSERT_TRUE(put(folder, "A.JSW", {document("会議")}));
    ASSERT_TRUE(put(folder, "B.JSW", {document("予算")}));
    ASSERT_TRUE(index_.commitWrite());
    int64_t a = idOf(folder, "A.JSW"), b = idOf(folder, "B.JSW");

    ASSERT_TRUE(index_.beginWrite());
    // Dropping the highest id is the hard case: a plain SQLite rowid is one more than the largest
    // present, so the next file could be given B's number while old lists still name it.
    ASSERT_TRUE(index_.dropFile(folder, "B.JSW"));  // the highest id
    ASSERT_TRUE(index_.commitWrite());
    ASSERT_TRUE(index_.beginWrite());
    ASSERT_TRUE(put(folder, "C.JSW", {document("予定")}));
    ASSERT_TRUE(put(folder, "A.JSW", {document("旅行")}));  // in place of what A held
    ASSERT_TRUE(index_.commitWrite());

    int64_t c = idOf(folder, "C.JSW"), a2 = idOf(folder, "A.JSW");
    EXPECT_GT(c, b);  // not the dropped B's id again
    // A was put after C, and replacing it takes a new id instead of keeping the old one. Lists
    // that name the old id therefore cannot lead to the new title.
    EXPECT_GT(a2, c);
    StoredFile f;
    std::vector<TitleRecord> titles;
    EXPECT_EQ(index_.fileById(a, f, titles), 0);
    EXPECT_EQ(index_.fileById(b, f, titles), 0);
    EXPECT_EQ(index_.fileById(a2, f, titles), 1);
    EXPECT_EQ(std::string(titles[0].title, titles[0].titleLength), "旅行");
    EXPECT_EQ(index_.fileCount(), 2);
}

TEST_F(Store, SettlingJoinsSegmentsAndDropsTheListsOfFilesGone)
{
    ASSERT_TRUE(index_.open(file_, true));
    // Forty transactions of a few files each: forty segments, joined.
    int64_t folder = 0;
    std::vector<std::string> names;
    for (int t = 0; t < 40; ++t) {
        ASSERT_TRUE(index_.beginWrite());
        folder = index_.folderId("/docs", true);
        // The transactions add one, two and three files in turn: 13 rounds of 6 and one more make
        // 79 files. The first of each is 会議, which gives 40, and the other 39 are 予算.
        for (int i = 0; i <= t % 3; ++i) {
            names.push_back("D" + std::to_string(t) + "_" + std::to_string(i) + ".JSW");
            ASSERT_TRUE(put(folder, names.back(), {document(i == 0 ? "会議" : "予算")}));
        }
        ASSERT_TRUE(index_.commitWrite());
    }
    // Settling works on committed segments, outside any write transaction of the test.
    ASSERT_TRUE(index_.settle());
    EXPECT_EQ(holding(u'会').size(), 40u);
    EXPECT_EQ(holding(u'予').size(), names.size() - 40);
    EXPECT_EQ(index_.fileCount(), int64_t(names.size()));
}

TEST_F(Store, SettlingRewritesASegmentOfMostlyFilesGone)
{
    ASSERT_TRUE(index_.open(file_, true));
    ASSERT_TRUE(index_.beginWrite());
    int64_t folder = index_.folderId("/docs", true);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(put(folder, "D" + std::to_string(i) + ".JSW", {document("会議")}));
    ASSERT_TRUE(index_.commitWrite());
    ASSERT_TRUE(index_.beginWrite());
    // Nine of the ten files go, which leaves a segment that is mostly dead and so worth rewriting
    // even with no other to join it to.
    for (int i = 1; i < 10; ++i)
        ASSERT_TRUE(index_.dropFile(folder, "D" + std::to_string(i) + ".JSW"));
    ASSERT_TRUE(index_.commitWrite());
    EXPECT_EQ(holding(u'会').size(), 10u);  // the lists still name the files gone
    ASSERT_TRUE(index_.settle());
    EXPECT_EQ(holding(u'会'), std::vector<int64_t>{idOf(folder, "D0.JSW")});
}

TEST_F(Store, ADamagedFileIsToldAndPutAsideForANewOne)
{
    {
        // The inner block ends the stream's life, so the bytes are on the file before the index
        // opens it.
        std::ofstream garbage(file_);
        garbage << std::string(8192, 'x');
    }
    // The damage may be noticed on opening or only by the check; either will do, as long as the
    // error says Damaged.
    EXPECT_FALSE(index_.open(file_, true) && index_.check());
    EXPECT_EQ(index_.error(), IndexError::Damaged);
    std::string kept;
    // renew moves the old file aside and leaves the index open on a new one, so the lines below go
    // on without another open.
    ASSERT_TRUE(index_.renew(kept)) << index_.errorText();
    EXPECT_EQ(kept, file_ + ".damaged");
    std::ifstream aside(kept);
    // The file put aside must keep its bytes exactly, so that nothing in it is lost by the
    // renewal.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), std::string(8192, 'x'));
    ASSERT_TRUE(index_.check());
    ASSERT_TRUE(index_.beginWrite());
    ASSERT_TRUE(put(index_.folderId("/docs", true), "A.JSW", {document("会議")}));
    ASSERT_TRUE(index_.commitWrite());
    EXPECT_EQ(holding(u'会').size(), 1u);
}

TEST_F(Store, AnotherProgramsDatabaseIsNotTouched)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // One table makes this a valid SQLite database that is not an index, which has to be told
    // apart from a damaged file.
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE mine(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Leave to create covers a missing file, not taking over a database that already holds
    // something else.
    EXPECT_FALSE(index_.open(file_, true));
    EXPECT_EQ(index_.error(), IndexError::NotOurs);
    // Without leave to create, a missing file is an error of its own and not an empty index.
    EXPECT_FALSE(index_.open(dir_ + "/none.db", false));
    EXPECT_EQ(index_.error(), IndexError::NoIndex);
}
