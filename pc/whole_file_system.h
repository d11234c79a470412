// What the whole-file writer asks of the system, each call async-signal-safe where the writer's
// are. Paths are UTF-8; a failure returns false or -1 with errno set.
#pragma once

#include <string>

namespace pc::whole_file_system {

// Whether c ends a folder's part of a path.
bool separates(char c);
// Whether path is there and no regular file (a device, a FIFO): written as it is, never replaced.
bool written_in_place(const char* path);
// What the link at path leads to in the end; path itself when it is no link.
bool resolve_links(std::string& path);
unsigned process_id();
// A new file of the process, failing with EEXIST on any name there, a link too.
int create_new(const char* path);
// A target written in place; a FIFO that no one reads fails with ENXIO rather than wait.
int open_in_place(const char* path);
// from over to, replacing it.
bool move_over(const char* from, const char* to);
// from as to, which must not be there, a dangling link too: EEXIST.
bool move_to_new(const char* from, const char* to);
void remove(const char* path);

} // namespace pc::whole_file_system
