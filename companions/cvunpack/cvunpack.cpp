// The unpacking side: one zlib stream between a magic and a size trailer,
// inflated straight into the caller's buffer.
#include "companions/cvunpack/cvunpack.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "companions/cvunpack/cvunpack_format.h"

namespace {

enum class Stage { Closed, Magic, Inflate, Trailer, Done, Failed };

constexpr int kInputSize = 64 * 1024;

struct Stream {
    Stage stage = Stage::Closed;
    int error = CVUNP_OK;
    CvUnpInputProc input = nullptr;
    z_stream z{};
    unsigned char header[cvunpack::kMagicLength + cvunpack::kTrailerLength] = {};
    int headerFilled = 0;
};

Stream g_stream;
// One stream at a time: its input buffer is the library's own, not
// allocated for every stream.
unsigned char g_inputBuffer[kInputSize];

voidpf ZAlloc(voidpf, uInt items, uInt size) {
    // zlib asks for items * size; both are small enough for 32 bits.
    return CvUnpAlloc(items * size);
}
void ZFree(voidpf, voidpf block) { CvUnpFree(block); }

// The stream has failed: every later read answers -1.
int Fail(int error) {
    g_stream.error = error;
    g_stream.stage = Stage::Failed;
    return -1;
}
bool Failed(int error) {
    Fail(error);
    return false;
}

// A call refused without touching the stream's state.
int Refuse(int error) {
    g_stream.error = error;
    return -1;
}

// More compressed input into the input buffer: 1, 0 at its end, -1 on an error.
int Fill() {
    const int got = g_stream.input(g_inputBuffer, kInputSize);
    if (got < 0 || got > kInputSize) return -1;
    g_stream.z.next_in = g_inputBuffer;
    g_stream.z.avail_in = static_cast<uInt>(got);
    return got > 0 ? 1 : 0;
}

// Takes `count` bytes for the magic or the trailer from the input: true when
// they are all there; false with the error set otherwise.
bool TakeBytes(int count) {
    while (g_stream.headerFilled < count) {
        if (g_stream.z.avail_in == 0) {
            const int filled = Fill();
            if (filled < 0) return Failed(CVUNP_E_INPUT);
            if (filled == 0) return Failed(CVUNP_E_TRUNCATED);
        }
        g_stream.header[g_stream.headerFilled++] = *g_stream.z.next_in++;
        --g_stream.z.avail_in;
    }
    return true;
}

bool CheckTrailer() {
    if (!TakeBytes(cvunpack::kTrailerLength)) return false;
    unsigned long size = 0;
    for (int i = 0; i < cvunpack::kTrailerLength; ++i) size |= static_cast<unsigned long>(g_stream.header[i]) << (8 * i);
    if (size != (g_stream.z.total_out & 0xFFFFFFFFul)) return Failed(CVUNP_E_SIZE);
    // Nothing may follow: a longer input is not the stream it claims to be.
    if (g_stream.z.avail_in != 0) return Failed(CVUNP_E_TRAILING);
    const int filled = Fill();
    if (filled < 0) return Failed(CVUNP_E_INPUT);
    if (filled > 0) return Failed(CVUNP_E_TRAILING);
    return true;
}

}  // namespace

extern "C" {

int CvUnpOpen(CvUnpInputProc input, int mode) {
    // The open stream stays as it is.
    if (g_stream.stage != Stage::Closed) return Refuse(CVUNP_E_BUSY);
    if (input == nullptr) return Refuse(CVUNP_E_ARGUMENT);
    if (mode != CVUNP_MODE_UNPACK) return Refuse(CVUNP_E_MODE);
    g_stream = Stream();
    g_stream.z.zalloc = ZAlloc;
    g_stream.z.zfree = ZFree;
    if (inflateInit(&g_stream.z) != Z_OK) {
        g_stream = Stream();
        return Refuse(CVUNP_E_MEMORY);
    }
    g_stream.input = input;
    g_stream.stage = Stage::Magic;
    return 0;
}

int CvUnpRead(unsigned char* buffer, int size) {
    Stream& s = g_stream;
    if (s.stage == Stage::Closed) return Refuse(CVUNP_E_NOT_OPEN);
    if (s.stage == Stage::Failed) return -1;
    if (size < 0 || (buffer == nullptr && size > 0)) return Fail(CVUNP_E_ARGUMENT);
    if (s.stage == Stage::Magic) {
        if (!TakeBytes(cvunpack::kMagicLength)) return -1;
        if (std::memcmp(s.header, cvunpack::kMagic, cvunpack::kMagicLength) != 0) return Fail(CVUNP_E_FORMAT);
        s.headerFilled = 0;
        s.stage = Stage::Inflate;
    }
    s.z.next_out = buffer;
    s.z.avail_out = static_cast<uInt>(size);
    while (s.stage == Stage::Inflate && s.z.avail_out > 0) {
        if (s.z.avail_in == 0) {
            const int filled = Fill();
            if (filled < 0) return Fail(CVUNP_E_INPUT);
            if (filled == 0) return Fail(CVUNP_E_TRUNCATED);
        }
        const int result = inflate(&s.z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            s.stage = Stage::Trailer;
        } else if (result == Z_MEM_ERROR) {
            return Fail(CVUNP_E_MEMORY);
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return Fail(CVUNP_E_DAMAGED);
        }
    }
    const int delivered = size - static_cast<int>(s.z.avail_out);
    if (s.stage == Stage::Trailer) {
        if (!CheckTrailer()) return -1;
        s.stage = Stage::Done;
    }
    return delivered;
}

int CvUnpClose(void) {
    if (g_stream.stage == Stage::Closed) return Refuse(CVUNP_E_NOT_OPEN);
    inflateEnd(&g_stream.z);
    const int error = g_stream.error;
    g_stream = Stream();
    g_stream.error = error;
    return 0;
}

int CvUnpGetError(void) { return g_stream.error; }

void* CvUnpAlloc(unsigned size) { return std::malloc(size == 0 ? 1 : size); }

void CvUnpFree(void* block) { std::free(block); }

}  // extern "C"
