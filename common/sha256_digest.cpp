// SHA-256 digests on CNG's hash objects, and hashing bytes read from an open file.
#include "sha256_digest.h"

uint8_t OpenSha256(BCRYPT_ALG_HANDLE* algorithm)
{
    *algorithm = NULL;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(algorithm, BCRYPT_SHA256_ALGORITHM, NULL, 0)))
        return 0;
    return 1;
}

void CloseSha256(BCRYPT_ALG_HANDLE algorithm)
{
    if (algorithm != NULL)
        BCryptCloseAlgorithmProvider(algorithm, 0);
}

uint8_t BeginSha256(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash)
{
    // The hash object's memory is the platform's to manage (from Windows 7 on).
    *hash = NULL;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, hash, NULL, 0, NULL, 0, 0)))
        return 0;
    return 1;
}

uint8_t AddToSha256(BCRYPT_HASH_HANDLE hash, const uint8_t* bytes, uint32_t count)
{
    if (!BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)bytes, count, 0)))
        return 0;
    return 1;
}

uint8_t EndSha256(BCRYPT_HASH_HANDLE hash, uint8_t* digest)
{
    uint8_t finished = BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, SHA256_SIZE, 0)) ? 1 : 0;
    BCryptDestroyHash(hash);
    return finished;
}

void DropSha256(BCRYPT_HASH_HANDLE hash)
{
    BCryptDestroyHash(hash);
}

uint8_t HashFileBytes(BCRYPT_HASH_HANDLE hash, HANDLE file, uint64_t count, uint8_t* buffer, uint32_t bufferSize)
{
    while (count > 0) {
        DWORD chunk = count > bufferSize ? bufferSize : (DWORD)count;
        DWORD read = 0;
        if (!ReadFile(file, buffer, chunk, &read, NULL) || read != chunk)
            return 0;
        if (AddToSha256(hash, buffer, chunk) != 1)
            return 0;
        count = count - chunk;
    }
    return 1;
}
