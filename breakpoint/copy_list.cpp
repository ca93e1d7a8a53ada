#include "breakpoint.h"

int copyList(const std::int32_t* source, std::int32_t* destination)
{
    std::int64_t i = 0;
    for (; source[i] != LIST_END; ++i)
        destination[i] = source[i];
    destination[i] = LIST_END;
    return 0;
}
