#pragma once
// Makes the whole pages inside [AFrom, ATo) resident and writable in one
// system call. Memory about to be filled would otherwise trap once per page at
// its first write, which on a virtual machine costs more than filling the page;
// doing it up front for a large area saves most of that. Where the system
// cannot (an old kernel, another platform) the pages simply fault in as before.

#include <cstdint>

namespace tallyra {

void PopulatePages(uint8_t* AFrom, uint8_t* ATo);

} // namespace tallyra
