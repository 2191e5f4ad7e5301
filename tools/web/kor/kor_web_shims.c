/* What the browser cannot do, said instead of done. Linked into the toolkit
 * of the browser build only (tools/web/kor/CMakeLists.txt).
 *
 * execl: the handheld target's finalize() starts the GP2X menu program;
 * a page has no programs to start. The call fails, as it does natively when
 * the menu is not there, after a line that says why. */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

int execl(const char *path, const char *arg, ...)
{
    (void)arg;
    printf("*KOR_Web: the browser starts no programs: '%s' is not run\n", path != NULL ? path : "");
    fflush(stdout);
    errno = ENOSYS;
    return -1;
}

/* The file mode mask: emscripten starts programs with 0777, so that a file
 * made with the mode 0666 & ~mask, as the toolkit makes the files it writes
 * (screenshots, records), could not be read again, neither by the game nor
 * by the page. The browser build starts with the usual 022. */
#include <sys/stat.h>

__attribute__((constructor)) static void kor_web_umask(void)
{
    umask(022);
}
