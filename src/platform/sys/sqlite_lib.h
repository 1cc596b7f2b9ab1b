// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite, mapped when a title index is first opened rather than at every
// start (a start that lists a folder never speaks to it): the calls the
// index makes, each bound by name from libsqlite3.so.0 at the first load.
#pragma once
#include <sqlite3.h>

#include <string>

#define ZAMORAX_SQLITE_CALLS(X)                                                                          \
    X(bind_blob) X(bind_int) X(bind_int64) X(busy_timeout) X(changes) X(clear_bindings) X(close)        \
    X(column_blob) X(column_bytes) X(column_int) X(column_int64) X(column_text) X(config) X(db_readonly) \
    X(errcode) X(errmsg) X(errstr) X(exec) X(extended_result_codes) X(finalize) X(get_autocommit)       \
    X(last_insert_rowid) X(libversion_number) X(open_v2) X(prepare_v2) X(prepare_v3) X(reset) X(step)  \
    X(stricmp)                                                                                          \
    X(system_errno)

struct SqliteLib {
#define ZAMORAX_SQLITE_SLOT(name) decltype(&sqlite3_##name) name;
    ZAMORAX_SQLITE_CALLS(ZAMORAX_SQLITE_SLOT)
#undef ZAMORAX_SQLITE_SLOT
};

// The oldest SQLite whose calls these are (sqlite3_prepare_v3 came in 3.20.0).
constexpr int SqliteVersionMin = 3020000;

// Loads SQLite once a run: false, with why (the loader's reason, a missing
// call, a version too old), when it cannot be used; asked again, the same
// answer.
bool sqliteLoad(std::string& why);
// The calls of the loaded library; only after sqliteLoad said true.
const SqliteLib& sqlite();
