// The program's entry.
#include "shell/shell.h"

int main()
{
    return GameMain();
}
