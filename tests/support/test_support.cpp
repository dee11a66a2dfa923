#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

void MakeTempFolder(TempFolder* folder)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        std::filesystem::path candidate = base / ("parcella-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            folder->path = candidate.string();
            return;
        }
        ASSERT_FALSE(error) << error.message();
    }
}

void RemoveTempFolder(TempFolder* folder)
{
    if (folder->path.empty())
        return;
    std::error_code error;
    // Read-only files must become writable again before they can go on Windows.
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder->path, error))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(folder->path, error);
    folder->path.clear();
}

void UsePrivateHome(void)
{
    static TempFolder home;
    if (!home.path.empty())
        return;
    MakeTempFolder(&home);
    std::string runtime = JoinPath(home.path, "runtime");
    std::error_code error;
    std::filesystem::create_directory(runtime, error);
    ASSERT_FALSE(error) << runtime << ": " << error.message();
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    ASSERT_FALSE(error) << runtime << ": " << error.message();
    // putenv keeps the texts themselves (on Linux), so they live in buffers for good.
    const char* const variables[] = {
        "HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=", "XDG_RUNTIME_DIR="};
    const char* const folders[] = {"", "/.local/share", "/.config", "/.cache", "/.local/state", "/runtime"};
    const int count = sizeof(variables) / sizeof(variables[0]);
    static char assignments[count][4096];
    for (int i = 0; i < count; ++i) {
        snprintf(assignments[i], sizeof assignments[i], "%s%s%s", variables[i], home.path.c_str(), folders[i]);
        putenv(assignments[i]);
    }
    atexit([] { RemoveTempFolder(&home); });
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder + PATH_SEPARATOR + name;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.good()) << path;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
}

HANDLE CreateForWriting(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
}

bool ReadOneByte(HANDLE file, uint8_t* byte)
{
    DWORD read = 0;
    return ReadFile(file, byte, 1, &read, NULL) && read == 1;
}

void SetFileLength(const std::string& path, uint64_t size)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        WriteWholeFile(path, {});
    std::filesystem::resize_file(path, size, error);
    ASSERT_FALSE(error) << path << ": " << error.message();
}

std::vector<uint8_t> PartHeaderBytes(uint8_t marker, uint32_t fileSize, uint32_t index, uint64_t sourceSize)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(marker);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(fileSize >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(index >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(sourceSize >> (8 * i)));
    return bytes;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes)
{
    BCRYPT_ALG_HANDLE algorithm = NULL;
    BCRYPT_HASH_HANDLE hash = NULL;
    unsigned char digest[32];
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, NULL, 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, NULL, 0, NULL, 0, 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)bytes.data(), (ULONG)bytes.size(), 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof(digest), 0)));
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}
