// SPDX-License-Identifier: GPL-3.0-or-later
// Kinds by extension, the document table, title geometry and row release.
#include <gtest/gtest.h>

#include "docs/catalogue.h"
#include "docs/rows.h"

namespace {

TEST(Kinds, KindOfNameAndDocumentTypeIndex)
{
    struct Case {
        const char* name;
        int16_t kind;
        int16_t docIndex;
    };
    const Case cases[] = {
        {"README", KindOther, 0},
        {"ARC.LZH", KindArchive, 0},
        {"LETTER.CTL", KindIchitaro, 1},
        {"LETTER.JSW", KindIchitaro, 2},
        {"LETTER.JAW", KindIchitaro, 3},
        {"FIG.JSH", KindHanako, 4},
        {"SHEET.JAC", KindSanshiro, 5},
        {"FIG.JAH", KindHanako, 6},
        {"MEMO.JBW", KindIchitaro, 7},
        {"memo.jsw", KindOther, 0},   // DOS names are upper case; no folding
        {"README.DOC", KindOther, 0},
        {"X.", KindOther, 0},
        {"A.B.JSW", KindOther, 0},    // the text after the first dot is "B.JSW"
        {"X.JSWX", KindOther, 0},
        {"X.JS", KindOther, 0},
        {"..", KindOther, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindOfName(c.name), c.kind) << c.name;
        EXPECT_EQ(documentTypeIndex(c.name), c.docIndex) << c.name;
    }
}

TEST(Kinds, TitleGeometryByKindAndExtension)
{
    struct Case {
        const char* name;
        int16_t offset;
        int16_t length;
    };
    // A name without a title field has none, whatever was asked before it.
    const Case cases[] = {
        {"MEMO.JBW", 64, 60}, {"A.CTL", 64, 60}, {"FIG.JSH", 64, 64}, {"FIG.JAH", 64, 60},
        {"S.JAC", 64, 60},    {"ARC.LZH", 0, 0}, {"README", 0, 0},    {"SUB.TXT", 0, 0},
    };
    for (const Case& c : cases) {
        TitleField field = titleFieldOf(c.name);
        EXPECT_EQ(field.titleOffset, c.offset) << c.name;
        EXPECT_EQ(field.titleLength, c.length) << c.name;
    }
}

TEST(Catalogues, CapacitiesAndRelease)
{
    ListState list;
    EXPECT_EQ(list.dir.capacity, 1024);
    EXPECT_EQ(list.archive.capacity, 512);
    fillCatalogue(&list.archive, 512, "T");
    EXPECT_EQ(list.archive.entries[511]->name, std::string("F511.JSW"));
    releaseCatalogue(&list.archive);
    EXPECT_EQ(list.archive.count, 0);
    releaseCatalogue(&list.archive);  // an empty catalogue releases nothing
    EXPECT_EQ(list.archive.count, 0);
}

}  // namespace
