/*
 * Reads and writes the library's binary records on a bound CCPFileIO: four id bytes, a two-byte
 * big-endian length, then that many payload bytes. Setters fill id and payload before Write; Read
 * fills them from the stream, after which the getters and the string and integer parsers take the
 * payload out. The work buffer is shared scratch for the id and length bytes of both directions.
 */
#include "presets/CChunk.h"

#include "presets/CCPFileIO.h"

#include <climits>
#include <cstring>

// All buffers start zeroed and no file is bound, so Write and Read answer -1 until SetFile
// succeeds.
CChunk::CChunk() : id{}, length(0), work{}, file(nullptr), idMatches(false), payload{} {}

int CChunk::SetID(const char* newId) {
    if (newId == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    std::memcpy(id, newId, kIdSize);
    return CCPFileIO::kOk;
}

int CChunk::SetDatas(const char* data, unsigned short newLength) {
    if (data == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    if (newLength > kMaxPayload) {
        return CCPFileIO::kErrChunkSize;
    }
    std::memcpy(payload, data, newLength);
    length = newLength;
    return CCPFileIO::kOk;
}

int CChunk::SetFile(CCPFileIO* newFile) {
    if (newFile == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    file = newFile;
    return file->GetStatus() == CCPFileIO::kStatusOpen ? CCPFileIO::kOk : CCPFileIO::kErrNoFile;
}

int CChunk::Write() {
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    std::memcpy(work, id, kIdSize);
    if (file->Write(work, kIdSize, 1) != CCPFileIO::kOk) {
        return CCPFileIO::kErrChunkWrite;
    }
    // High byte first: a length of 300 is written as 1 then 44.
    work[0] = static_cast<unsigned char>(length >> 8);
    work[1] = static_cast<unsigned char>(length & 0xff);
    if (file->Write(work, 2, 1) != CCPFileIO::kOk) {
        return CCPFileIO::kErrChunkWrite;
    }
    // A zero-length payload writes nothing; CJuceFileIO's Write answers 0 for zero bytes, so such
    // a chunk still succeeds.
    if (file->Write(payload, length, 1) != CCPFileIO::kOk) {
        return CCPFileIO::kErrChunkWrite;
    }
    return CCPFileIO::kOk;
}

int CChunk::Read(const char* expectedId) {
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    // Read answers the count asked for on success, so any answer of 0 or below means the record
    // was not there whole.
    if (file->Read(work, kIdSize, 1) <= 0) {
        return CCPFileIO::kErrChunkRead;
    }
    // The id match is recorded before the length is read, so it reflects this chunk even when a
    // later step fails; expectedId must have at least four bytes.
    idMatches = expectedId != nullptr && std::memcmp(work, expectedId, kIdSize) == 0;
    if (file->Read(work, 2, 1) <= 0) {
        return CCPFileIO::kErrChunkRead;
    }
    // work is unsigned, so no byte goes negative: bytes 2 and 1 give 513, which is above 512 and
    // rejected before the payload is touched.
    const unsigned int readLength = work[0] * 256u + work[1];
    if (readLength > kMaxPayload) {
        return CCPFileIO::kErrChunkSize;
    }
    length = static_cast<unsigned short>(readLength);
    // For length 0 CJuceFileIO's Read answers the count, 1, so an empty payload reads fine.
    if (file->Read(payload, length, 1) <= 0) {
        return CCPFileIO::kErrChunkRead;
    }
    return CCPFileIO::kOk;
}

int CChunk::GetStringValue(char* text, int size) {
    if (text == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    if (size <= 0) {
        return CCPFileIO::kErrChunkSize;
    }
    // Example: length 10 with size 8 copies 7 bytes plus the zero and answers -6; length 7 with
    // size 8 fits exactly.
    const bool fits = length < size;
    const int copied = fits ? length : size - 1;
    std::memcpy(text, payload, static_cast<size_t>(copied));
    text[copied] = '\0';
    return fits ? CCPFileIO::kOk : CCPFileIO::kErrChunkSize;
}

int CChunk::GetIntValue(int* value) {
    if (value == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    int i = 0;
    // Space and bytes 9 to 13 count as white space.
    while (i < length && (payload[i] == ' ' || (payload[i] >= '\t' && payload[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < length && (payload[i] == '-' || payload[i] == '+')) {
        negative = payload[i++] == '-';
    }
    // Without a digit the function answers 0 but leaves value as it was.
    if (i >= length || payload[i] < '0' || payload[i] > '9') {
        return CCPFileIO::kOk;
    }
    long long magnitude = 0;
    for (; i < length && payload[i] >= '0' && payload[i] <= '9'; ++i) {
        // Digits stop being added once the magnitude passes INT_MAX, so it never exceeds about ten
        // times INT_MAX: "99999999999" stops at 9999999999 and is clamped to INT_MAX.
        if (magnitude <= INT_MAX) {
            magnitude = magnitude * 10 + (payload[i] - '0');
        }
    }
    // "-2147483648" gives a magnitude of 2147483648, which negated is exactly INT_MIN and is kept
    // unclamped.
    const long long signedValue = negative ? -magnitude : magnitude;
    *value = signedValue > INT_MAX   ? INT_MAX
             : signedValue < INT_MIN ? INT_MIN
                                     : static_cast<int>(signedValue);
    return CCPFileIO::kOk;
}

void CChunk::Flush() {
    if (file != nullptr) {
        file->Flush();
    }
}
