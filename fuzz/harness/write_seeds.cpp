// Writes the seed corpus: for each module, the calls of its seed file
// NAME_seeds.cpp, which reach every error the gateway can raise and its main
// paths, in the byte format of call_decoder.h.
//
//   write_seeds DIRECTORY    (writes DIRECTORY/MODULE/SEED, ...)
//
// The corpus in fuzz/corpus is this program's output; rerun it after
// changing the cases or the format.
#include "seed_format.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using fuzz::seeds::Seed;

void write(const std::filesystem::path& folder, const std::vector<Seed>& seeds)
{
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).c_str());
            std::exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const fuzz::seeds::ModuleSeeds& module : fuzz::seeds::moduleSeeds())
        write(root / module.module, module.seeds());
    return 0;
}
