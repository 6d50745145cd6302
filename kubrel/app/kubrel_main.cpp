#include "app/kubrel_main.h"

int kubrel_main(int, char**)
{
    return 1;
}
