// The game's binary files read by hand, so that they can be checked before
// the library reads them: the whole of a file, and numbers read off its
// bytes in the library's byte orders.
#ifndef QB_PLATFORM_I_BYTES_H
#define QB_PLATFORM_I_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qb {

// The whole file, or nothing when it cannot be read.
std::vector<unsigned char> fileBytes(const char *path);

// Reads numbers off a stretch of bytes; once a read runs past the end,
// every later one fails too.
class ByteReader {
  public:
    ByteReader(const unsigned char *p, std::size_t size) : p_(p), size_(size) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return ok_ ? size_ - at_ : 0; }
    // Steps over n bytes and returns where they start, or null.
    const unsigned char *skip(uint64_t n)
    {
        if (!ok_ || n > size_ - at_) {
            ok_ = false;
            return nullptr;
        }
        const unsigned char *q = p_ + at_;
        at_ += static_cast<std::size_t>(n);
        return q;
    }
    int byte()
    {
        const unsigned char *q = skip(1);
        return q ? q[0] : 0;
    }
    // Big-endian, as the library's pack_mgetw and pack_mgetl.
    int mw()
    {
        const unsigned char *q = skip(2);
        return q ? (q[0] << 8) | q[1] : 0;
    }
    int32_t ml()
    {
        const unsigned char *q = skip(4);
        return q ? word((uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8) | q[3])
                 : 0;
    }
    // Little-endian, as pack_igetw and pack_igetl.
    int iw()
    {
        const unsigned char *q = skip(2);
        return q ? q[0] | (q[1] << 8) : 0;
    }
    int32_t il()
    {
        const unsigned char *q = skip(4);
        return q ? word(q[0] | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) | (uint32_t(q[3]) << 24))
                 : 0;
    }

  private:
    static int32_t word(uint32_t v)
    {
        int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return s;
    }
    const unsigned char *p_;
    std::size_t size_, at_ = 0;
    bool ok_ = true;
};

}  // namespace qb

#endif
