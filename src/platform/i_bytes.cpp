/*
 * Gathers a file chunk by chunk; an empty file and a failed read both give an empty vector.
 */
#include "platform/i_bytes.h"

#include <cstdio>

namespace qb {

std::vector<unsigned char> fileBytes(const char *path)
{
    std::vector<unsigned char> bytes;
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return bytes;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // fread also returns 0 on an error, so a partial read is dropped.
    if (std::ferror(f))
        bytes.clear();
    std::fclose(f);
    return bytes;
}

}  // namespace qb
