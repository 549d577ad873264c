// A byte stream over one file the resource library opened.
#pragma once
#include <cstdio>

#include "engine/VireoApi.h"
#include "vireo/ResourceLibrary.h"

namespace vireo {

class VIREO_API ResourceStream : public istream_res {
public:
    // Takes the open file; size is its length when opened.
    ResourceStream(std::FILE* file, int size);
    virtual ~ResourceStream();
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;

    // Closes the file: later reads give nothing.
    void end_read() override;
    // Bytes read, 0 at the end or after end_read.
    int read(void* buffer, int bytes) override;
    // True only when all the bytes asked for were read; *bytesRead says how many were.
    bool read_counted(void* buffer, int bytes, int* bytesRead) override;
    int size() override;

private:
    std::FILE* file_;
    int size_;
};

}  // namespace vireo
