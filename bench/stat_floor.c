// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor of an update of an unchanged tree in the title index: only the
 * system calls the job needs. It walks the tree (opendir, readdir; no
 * symbolic links followed) and asks the state of every entry (fstatat at
 * its folder's descriptor), as the update must to see that nothing changed.
 *
 *   stat_floor DIR...   (the count of files on stderr)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static long count;

static void walk(int parent, const char* name)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? NULL : fdopendir(fd);
    if (!dir) {
        perror(name);
        return;
    }
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (e->d_type == DT_DIR) {
            walk(fd, e->d_name);
            continue;
        }
        if (fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            count++;
    }
    closedir(dir);
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        walk(AT_FDCWD, argv[i]);
    fprintf(stderr, "%ld\n", count);
    return 0;
}
