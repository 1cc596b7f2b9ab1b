// SPDX-License-Identifier: GPL-3.0-or-later
/* Writes a tree for the title index benchmark: DOCS documents of 256
 * bytes in folders of 100 (ROOT/Y19xx/Fnnnn/Dnnn.JSW) and ARCHIVES archives
 * of MEMBERS stored (-lh0-) document members each (ROOT/ARC/Annn/Annnn.LZH),
 * every title Shift-JIS, two to four words of JIS level-1 kanji drawn by
 * a Zipf law (rank ^ -0.9: a few are common, most are rare), katakana
 * words and particles between them, some with a fiscal year in front or a
 * meeting number behind. Three marked phrases are planted, each in one
 * title of every thousand, so that the benchmark's queries of one, two and
 * five characters find a known number of titles among the rest:
 *   鰤 and 鮃鰈 (JIS level 2: no other title holds them), 定例会議録 (whose
 *   characters the other titles hold too).
 * With LIST given, each title's file path (and member) and title go there,
 * one "PATH\tMEMBER\tTITLE" line each, for the search floor.
 *
 *   index_tree ROOT DOCS ARCHIVES MEMBERS [LIST]
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static uint64_t state = 0x9E3779B97F4A7C15ull;
static uint32_t next(void)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (uint32_t)(state >> 16);
}

static uint16_t kanji[3000];
static double zipf[3000];  /* cumulative */
static int kanjiCount;

static void makeKanji(void)
{
    /* JIS level 1: Shift-JIS 889F to 9872. */
    for (int lead = 0x88; lead <= 0x98; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F || (lead == 0x88 && trail < 0x9F) || (lead == 0x98 && trail > 0x72))
                continue;
            kanji[kanjiCount++] = (uint16_t)(lead << 8 | trail);
        }
    /* A fixed shuffle, so that the common kanji are spread over the rows. */
    for (int i = kanjiCount - 1; i > 0; --i) {
        int j = (int)(next() % (uint32_t)(i + 1));
        uint16_t t = kanji[i];
        kanji[i] = kanji[j];
        kanji[j] = t;
    }
    double sum = 0;
    for (int i = 0; i < kanjiCount; ++i)
        zipf[i] = sum += pow(i + 1, -0.9);
    for (int i = 0; i < kanjiCount; ++i)
        zipf[i] /= sum;
}

static uint16_t someKanji(void)
{
    double x = (next() & 0xFFFFFF) / (double)0x1000000;
    int lo = 0, hi = kanjiCount - 1;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (zipf[mid] < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return kanji[lo];
}

static void put2(char* t, int* n, uint16_t code)
{
    if (*n + 2 > 60)
        return;
    t[(*n)++] = (char)(code >> 8);
    t[(*n)++] = (char)code;
}

static void putText(char* t, int* n, const char* sjis)
{
    size_t len = strlen(sjis);
    if (*n + (int)len > 60)
        return;
    memcpy(t + *n, sjis, len);
    *n += (int)len;
}

/* Title number i (its planted phrase by i); length in *n, at most 60. */
static void title(long i, char* t, int* n)
{
    static const char* const Katakana[] = {"\x83\x66\x81\x5B\x83\x5E", /* データ */
                                           "\x83\x8C\x83\x7C\x81\x5B\x83\x67", /* レポート */
                                           "\x83\x81\x83\x82", /* メモ */
                                           "\x83\x8A\x83\x58\x83\x67"}; /* リスト */
    static const char* const Particles[] = {"\x82\xCC", "\x82\xC6", "\x82\xC9\x82\xC2\x82\xA2\x82\xC4"};
    *n = 0;
    if (next() % 10 < 3) {
        char year[32];
        snprintf(year, sizeof year, "\x95\xBD\x90\xAC%d\x94\x4E\x93\x78\x81\x40", (int)(1 + next() % 12));
        putText(t, n, year); /* 平成N年度　 */
    }
    if (i % 1000 == 7)
        put2(t, n, 0xE9DC); /* 鰤 */
    if (i % 1000 == 211)
        putText(t, n, "\xE9\xB7\xE9\xD5"); /* 鮃鰈 */
    if (i % 1000 == 503)
        putText(t, n, "\x92\xE8\x97\xE1\x89\xEF\x8B\x63\x98\x5E"); /* 定例会議録 */
    int words = 2 + (int)(next() % 3);
    for (int w = 0; w < words; ++w) {
        uint32_t r = next() % 20;
        if (r < 3)
            putText(t, n, Katakana[next() % 4]);
        else {
            put2(t, n, someKanji());
            put2(t, n, someKanji());
        }
        if (w + 1 < words && next() % 4 == 0)
            putText(t, n, Particles[next() % 3]);
    }
    if (next() % 5 == 0) {
        char no[32];
        snprintf(no, sizeof no, "\x81\x69\x91\xE6%d\x89\xF1\x81\x6A", (int)(1 + next() % 99));
        putText(t, n, no); /* （第N回） */
    }
}

static unsigned crc16(const unsigned char* p, size_t n)
{
    unsigned crc = 0;
    while (n--) {
        crc ^= *p++;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

/* One stored member with a level-1 header. */
static size_t member(unsigned char* out, const char* name, const unsigned char* data, size_t size)
{
    unsigned char* h = out + 2;
    size_t nameLen = strlen(name), k = 0;
    memcpy(h, "-lh0-", 5);
    k = 5;
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 4; ++b)
            h[k++] = (unsigned char)(size >> (8 * b));
    unsigned time = 9 << 11 | 7 << 5, date = (1998 - 1980) << 9 | 3 << 5 | 5;
    h[k++] = (unsigned char)time, h[k++] = (unsigned char)(time >> 8);
    h[k++] = (unsigned char)date, h[k++] = (unsigned char)(date >> 8);
    h[k++] = 0x20, h[k++] = 1, h[k++] = (unsigned char)nameLen;
    memcpy(h + k, name, nameLen);
    k += nameLen;
    unsigned crc = crc16(data, size);
    h[k++] = (unsigned char)crc, h[k++] = (unsigned char)(crc >> 8);
    h[k++] = 'M', h[k++] = 0, h[k++] = 0;
    unsigned sum = 0;
    for (size_t i = 0; i < k; ++i)
        sum += h[i];
    out[0] = (unsigned char)k;
    out[1] = (unsigned char)sum;
    memcpy(out + 2 + k, data, size);
    return 2 + k + size;
}

static void mkdirs(const char* path)
{
    char p[4096];
    snprintf(p, sizeof p, "%s", path);
    for (char* s = p + 1; *s; ++s)
        if (*s == '/') {
            *s = 0;
            mkdir(p, 0755);
            *s = '/';
        }
    if (mkdir(p, 0755) != 0 && errno != EEXIST) {
        perror(p);
        exit(1);
    }
}

static void writeFile(const char* path, const void* data, size_t size)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, data, size) != (ssize_t)size || close(fd) != 0) {
        perror(path);
        exit(1);
    }
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: index_tree ROOT DOCS ARCHIVES MEMBERS [LIST]\n");
        return 2;
    }
    const char* root = argv[1];
    long docs = atol(argv[2]), archives = atol(argv[3]), members = atol(argv[4]);
    FILE* list = argc > 5 ? fopen(argv[5], "w") : NULL;
    makeKanji();
    long made = 0;
    char path[4096], t[64];
    int n;
    unsigned char doc[256];
    for (long d = 0; d < docs; ++d) {
        if (d % 100 == 0) {
            snprintf(path, sizeof path, "%s/Y%04ld/F%04ld", root, 1990 + (d / 100) % 20, d / 100);
            mkdirs(path);
        }
        snprintf(path, sizeof path, "%s/Y%04ld/F%04ld/D%03ld.JSW", root, 1990 + (d / 100) % 20, d / 100, d % 100);
        title(made++, t, &n);
        memset(doc, 0, sizeof doc);
        memcpy(doc + 64, t, (size_t)n);
        writeFile(path, doc, sizeof doc);
        if (list)
            fprintf(list, "%s\t\t%.*s\n", path, n, t);
    }
    unsigned char* arc = malloc((size_t)members * 400 + 1);
    for (long a = 0; a < archives; ++a) {
        if (a % 100 == 0) {
            snprintf(path, sizeof path, "%s/ARC/A%03ld", root, a / 100);
            mkdirs(path);
        }
        snprintf(path, sizeof path, "%s/ARC/A%03ld/A%04ld.LZH", root, a / 100, a);
        size_t size = 0;
        for (long m = 0; m < members; ++m) {
            char name[32];
            snprintf(name, sizeof name, "M%04ld.JSW", m);
            title(made++, t, &n);
            unsigned char data[128];
            memset(data, 0, sizeof data);
            memcpy(data + 64, t, (size_t)n);
            size += member(arc + size, name, data, sizeof data);
            if (list)
                fprintf(list, "%s\t%s\t%.*s\n", path, name, n, t);
        }
        arc[size++] = 0;
        writeFile(path, arc, size);
    }
    free(arc);
    if (list && fclose(list) != 0)
        return 1;
    return 0;
}
