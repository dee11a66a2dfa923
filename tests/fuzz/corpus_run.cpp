// Runs the fuzz target's entry function once on each file named on the command line, as libFuzzer
// does with files: the checked-in corpus as a regression test in the builds without libFuzzer. A
// finding ends the run in abort().
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The whole file into data; false when it cannot be read.
static bool ReadInput(const char* path, std::vector<uint8_t>* data)
{
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return false;
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        data->insert(data->end(), chunk, chunk + got);
    bool read = std::ferror(in) == 0;
    std::fclose(in);
    return read;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::vector<uint8_t> data;
        if (!ReadInput(argv[i], &data)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("%d inputs passed\n", argc - 1);
    return 0;
}
