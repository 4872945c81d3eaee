/* Reads the three W getters of CNmAntce.zmod right after dlopen, before any load, as a host
 * written in C would: each hands out the same constant text on every call. */
#include "CNmAntce.h"
#include <dlfcn.h>
#include <stdio.h>

typedef const char16_t* (*WGetter)(const char16_t**);

static int same(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

int main(int argc, char** argv)
{
    static const char* const names[] = {"getServerGuidNetW", "getServerNameNetW", "getServerPublicTW"};
    static const char16_t* const expected[] = {u"{B4A6580A-EE6B-4348-9861-540BCD36EEBB}",
                                               u"ZNmAntceBD.ZNmAntce", u"5c20e7b93f6a0d48"};
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        WGetter getter = (WGetter)dlsym(library, names[i]);
        if (!getter) {
            fprintf(stderr, "%s: not exported\n", names[i]);
            ++failures;
            continue;
        }
        const char16_t* first = 0;
        const char16_t* second = 0;
        const char16_t* returned = getter(&first);
        getter(&second);
        if (!first || returned != first || first != second || !same(first, expected[i])) {
            fprintf(stderr, "%s: unexpected text or address\n", names[i]);
            ++failures;
        }
    }
    dlclose(library);
    return failures ? 1 : 0;
}
