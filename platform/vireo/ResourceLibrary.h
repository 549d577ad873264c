// The host resource library: named byte streams.
#pragma once

class istream_res {
public:
    virtual void end_read() = 0;
    virtual int read(void* buffer, int bytes) = 0;
    virtual bool read_counted(void* buffer, int bytes, int* bytesRead) = 0;
    virtual int size() = 0;
};

class ireslibrary {
public:
    // Null when the name is not a resource the library may serve.
    virtual istream_res* open_resource(const char* name) = 0;
    virtual void close_resource(istream_res* stream) = 0;
};
