// Shared by the archive fuzz targets: each input is written to a file in a
// folder of their own under /tmp (an 8.3 name, reached as A:\TMP\...) and
// opened as the archive being read.
#pragma once
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/lzh.h"

inline const std::string& inputHostPath() {
    static std::string dir;
    static std::string path = [] {
        char tmpl[] = "/tmp/zfXXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        std::atexit([] {
            std::remove((dir + "/IN.LZH").c_str());
            rmdir(dir.c_str());
        });
        return dir + "/IN.LZH";
    }();
    return path;
}

// Writes the bytes and opens them as archiveFile with scanPos 0.
inline bool openInput(const uint8_t* data, size_t size) {
    const std::string& host = inputHostPath();
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string dos = "A:";
    for (char c : host) dos += c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    archiveFile = dosFopen(dos.c_str(), "rb");
    scanPos = 0;
    return archiveFile != nullptr;
}

inline void closeInput() {
    dosFclose(archiveFile);
    archiveFile = nullptr;
}
