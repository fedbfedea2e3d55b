/*
 * Hashes a file in blocks of 1 MiB, so memory use does not grow with the file, and returns the
 * digest as hex. The two unique_ptrs close the file and free the context on each way out,
 * exceptions included.
 */
#include "files/FileDigest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

std::string sha256_of_file(const std::filesystem::path& file)
{
    const auto fail = [&] { return std::runtime_error("Cannot read " + file.string() + " to hash it."); };
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in) throw fail();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw fail();
    std::vector<unsigned char> block(1 << 20);
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), in.get())) > 0)
        if (EVP_DigestUpdate(ctx.get(), block.data(), got) != 1) throw fail();
    // fread returns 0 at the end of the file and on an error alike; without this check a partly
    // read file would get a digest.
    if (std::ferror(in.get())) throw fail();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) throw fail();
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: byte 0xa7 gives "a7", so 32 bytes make 64 characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}
