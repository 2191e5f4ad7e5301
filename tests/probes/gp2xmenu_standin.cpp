// Stands in for the handheld's menu program: reports how it was started.
#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == NULL) cwd[0] = '\0';
    printf("gp2xmenu stand-in: cwd=%s argc=%d argv0=%s\n", cwd, argc, argc > 0 ? argv[0] : "");
    return 0;
}
