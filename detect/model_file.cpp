/*
 * Locates the default network file through the running executable's own path, and compares a
 * model's digest with the one stored beside it. The check validates the stored digest first and
 * hashes the model last, so the full pass over the file runs only when there is a well-formed
 * digest to compare with. A failed check ends in a ModelFileError, and a plain return means the
 * digests were equal.
 */
#include "detect/model_file.h"

#include <openssl/evp.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace bt {

std::string defaultModelPath()
{
    std::vector<char> buffer(4096);
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return "detector.onnx";
    const std::string exe(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/detector.onnx";
}

std::string sha256OfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ModelFileError("cannot read \"" + path + "\"");
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw ModelFileError("cannot hash \"" + path + "\"");
    std::vector<char> chunk(1 << 16);
    while (in) {
        // The last read is usually short and ends the loop, yet its bytes still count: 150000
        // bytes arrive as 65536, 65536 and 18928.
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.gcount() > 0)
            EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        throw ModelFileError("cannot read \"" + path + "\"");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

void checkModelFile(const std::string& modelPath)
{
    std::ifstream model(modelPath, std::ios::binary);
    if (!model)
        throw ModelFileError("cannot read the model \"" + modelPath + "\"");
    const std::string hashPath = modelPath + ".sha256";
    std::ifstream hashFile(hashPath);
    if (!hashFile)
        throw ModelFileError("no hash file \"" + hashPath + "\" beside the model");
    std::string expected;
    // Extraction stops at white space, so the file name sha256sum writes after the digest is
    // ignored; an empty file leaves an empty string, which the length test rejects.
    hashFile >> expected;
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool hex = expected.size() == 64 &&
                     expected.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex)
        throw ModelFileError("the hash file \"" + hashPath + "\" holds no SHA-256");
    if (sha256OfFile(modelPath) != expected)
        throw ModelFileError("the model \"" + modelPath + "\" does not match its hash file");
}

} // namespace bt
