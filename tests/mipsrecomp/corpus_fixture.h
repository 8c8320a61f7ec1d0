#pragma once
// The corpus translated by the live generator, beside the same functions
// compiled from the source text the build wrote for them: the two versions
// that tests hold to one result.

#include <algorithm>
#include <array>
#include <string_view>

#include "live_corpus.h"
#include "live_corpus_text.h"
#include "live_fixture.h"

namespace test::mips {

class CorpusTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        build_live_corpus(context);
        ASSERT_EQ(context.functions.size(), corpus_text::function_count);
        inputs.base_event_index = corpus_base_event_index;
        inputs.trigger_event = corpus_text::recomp_trigger_event;
        ASSERT_TRUE(build()) << messages << generator->failure();
        output.set_imported_function(0, corpus_text::corpus_add_ten);
    }

    struct Version {
        const char* generator;
        recomp_func_t* const* functions;  // in context order
    };
    std::array<Version, 2> versions() const {
        return {{{"live generator", output.functions.data()}, {"source text", corpus_text::functions}}};
    }

    size_t index_of(std::string_view name) const {
        const auto found = std::find_if(context.functions.begin(), context.functions.end(),
                                        [&](const mipsrecomp::Function& f) { return f.name == name; });
        EXPECT_NE(found, context.functions.end()) << name;
        return size_t(found - context.functions.begin());
    }
};

}  // namespace test::mips
