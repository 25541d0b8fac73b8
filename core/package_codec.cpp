/*
 * Packs and unpacks whole entries in memory with zlib and liblzma. The archive directory holds the
 * unpacked size, so both unpackers are told it beforehand and accept only a stream that ends
 * exactly there. The LZMA pair shares a layout of 5 property bytes followed by the raw stream.
 */
#include "core/package_codec.h"

#include <lzma.h>
#include <zlib.h>

#include <limits>

bool ZlibUnpack(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize) {
    // zlib counts its buffers in uInt, so a larger size would be cut by the casts below.
    if (inSize > std::numeric_limits<uInt>::max() || outSize > std::numeric_limits<uInt>::max())
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    uint8_t dummy = 0;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inSize);
    // inflate rejects a null output pointer, and an empty entry may come with one. avail_out stays
    // 0, so dummy is never written.
    z.next_out = outSize ? out : &dummy;
    z.avail_out = static_cast<uInt>(outSize);
    int rc = inflate(&z, Z_FINISH);
    // Data that is too long runs out of room before the stream ends, and data that is too short
    // leaves total_out below outSize.
    bool ok = rc == Z_STREAM_END && z.total_out == outSize;
    inflateEnd(&z);
    return ok;
}

bool ZlibPack(const uint8_t* in, size_t inSize, std::string* stored) {
    // compressBound gives the worst-case size, so one call is enough; len goes in as the capacity
    // and comes back as the length used.
    uLongf len = compressBound(static_cast<uLong>(inSize));
    stored->resize(len);
    int rc = compress2(reinterpret_cast<Bytef*>(stored->data()), &len, in, static_cast<uLong>(inSize),
                       Z_BEST_COMPRESSION);
    if (rc != Z_OK) return false;
    stored->resize(len);
    return true;
}

bool LzmaUnpack(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize) {
    if (inSize <= 5) return false;
    lzma_options_lzma* opt = nullptr;
    lzma_filter filters[2];
    // The extended LZMA1 filter takes the unpacked size through its options, which the plain one
    // does not.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    // Property bytes: lc/lp/pb and the dictionary size.
    if (lzma_properties_decode(&filters[0], nullptr, in, 5) != LZMA_OK) return false;
    opt = static_cast<lzma_options_lzma*>(filters[0].options);
    // Matches never reach further back than the output, so a dictionary of
    // the output size is enough; small entries then cost no 8 MB window each.
    uint64_t need = outSize < 4096 ? 4096 : outSize;
    // The dictionary is only ever lowered: an 8 MB one becomes 4096 for a 300-byte entry and
    // 100000 for a 100000-byte entry.
    if (opt->dict_size > need) opt->dict_size = static_cast<uint32_t>(need);
    // The unpacked size comes from the directory; an end marker may follow it.
    opt->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    opt->ext_size_low = static_cast<uint32_t>(outSize);
    opt->ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(outSize) >> 32);
    lzma_stream s = LZMA_STREAM_INIT;
    bool ok = false;
    if (lzma_raw_decoder(&s, filters) == LZMA_OK) {
        uint8_t dummy = 0;
        s.next_in = in + 5;
        s.avail_in = inSize - 5;
        s.next_out = outSize ? out : &dummy;
        s.avail_out = outSize;
        lzma_ret rc = lzma_code(&s, LZMA_FINISH);
        ok = rc == LZMA_STREAM_END && s.total_out == outSize;
        lzma_end(&s);
    }
    // lzma_properties_decode allocated the options with malloc, as no allocator was given, so they
    // are released here whether or not decoding worked.
    free(opt);
    return ok;
}

bool LzmaPack(const uint8_t* in, size_t inSize, std::string* stored) {
    lzma_options_lzma opt;
    if (lzma_lzma_preset(&opt, 6)) return false;
    // A dictionary beyond the content buys nothing and makes readers allocate it.
    while (opt.dict_size / 2 >= inSize && opt.dict_size / 2 >= 4096) opt.dict_size /= 2;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t props[5];
    if (lzma_properties_encode(&filters[0], props) != LZMA_OK) return false;
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK) return false;
    stored->assign(reinterpret_cast<const char*>(props), 5);
    std::string buf(inSize + inSize / 2 + 4096, '\0');
    s.next_in = in;
    s.avail_in = inSize;
    lzma_ret rc;
    // LZMA_OK means there is more to come, so the buffer is emptied and used again until the
    // stream ends or fails.
    do {
        s.next_out = reinterpret_cast<uint8_t*>(buf.data());
        s.avail_out = buf.size();
        rc = lzma_code(&s, LZMA_FINISH);
        stored->append(buf.data(), buf.size() - s.avail_out);
    } while (rc == LZMA_OK);
    lzma_end(&s);
    return rc == LZMA_STREAM_END;
}
