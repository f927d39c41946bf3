// Fuzzes the layout loader with any file a broken download or a modder could
// hand it: the text is parsed and built under a canvas with every component
// the engine registers. Whatever the input, the loader either attaches one
// tree and says nothing, or attaches nothing and says why; it never throws,
// never runs out of stack and never converts a number out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Scene.h"
#include "engine/time/Clock.h"

namespace {

// What must hold for any input; a break is a crash the fuzzer reports.
void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetLevel(spdlog::level::off), true);   // an error per input would drown the fuzzer
    (void)quiet;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = scene.CreateObject("Canvas");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LayoutResult result = LayoutLoader::LoadString(text, "fuzz.json", *canvas);
    if (result) {
        Check(result.error.empty() && canvas->ChildCount() == 1 && result.root->Parent() == canvas);
        Check(result.root->Clone(canvas) != nullptr);   // a loaded tree copies, as templates are
    } else {
        Check(!result.error.empty() && canvas->ChildCount() == 0);
    }
    return 0;
}
