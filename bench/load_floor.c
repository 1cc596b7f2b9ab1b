// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor of a start on a folder of documents: what any program that shows
 * the folder's titles must ask of the host. It lists the folder (opendir,
 * readdir), and for each document opens it at the folder's descriptor,
 * reads its title field (bytes 64 to 127, one pread), closes it; then it
 * prints the number of titles read.
 *
 *   load_floor DIR
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

static int isDocument(const char* name)
{
    static const char* const Docs[] = {"JSW", "JAW", "JBW", "CTL", "JSH", "JAH", "JAC", 0};
    const char* dot = strrchr(name, '.');
    for (int i = 0; dot && Docs[i]; ++i)
        if (strcasecmp(dot + 1, Docs[i]) == 0)
            return 1;
    return 0;
}

int main(int argc, char** argv)
{
    DIR* d = argc == 2 ? opendir(argv[1]) : 0;
    if (!d) {
        fprintf(stderr, "usage: load_floor DIR (a folder)\n");
        return 2;
    }
    long titles = 0;
    struct dirent* e;
    while ((e = readdir(d)) != 0) {
        if ((e->d_type != DT_REG && e->d_type != DT_UNKNOWN) || !isDocument(e->d_name))
            continue;
        char field[64];
        int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (pread(fd, field, sizeof field, 64) > 0)
            titles++;
        close(fd);
    }
    closedir(d);
    printf("%ld\n", titles);
    return 0;
}
