// Build step: writes the corpus as source text, for the differential test to
// compile. Usage: live_corpus_writer OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "live_corpus.h"
#include "mipsrecomp/c_generator.h"
#include "support/mips_assembler.h"

// Renders the whole corpus in memory first: declarations, then translated bodies, then a table in
// context order with its count. The disk is touched only after every function has translated, so a
// failed translation leaves an earlier output file as it was. The exit status is 2 for a wrong
// argument count and 1 for a failed translation or write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: live_corpus_writer OUTPUT.cpp\n";
        return 2;
    }
    test::mips::RecompilerDecoding decoding;
    mipsrecomp::Context context;
    test::mips::build_live_corpus(context);

    std::ostringstream text;
    text << "// Written by live_corpus_writer from the live-generator corpus.\n"
            "#include \"live_corpus_text.h\"\n\n"
            "namespace corpus_text {\n\n";
    // All functions are declared before the first body, so a body can call one that is defined
    // further down.
    for (const mipsrecomp::Function& function : context.functions) {
        text << "RECOMP_FUNC void " << function.name << "(uint8_t* rdram, recomp_context* ctx);\n";
    }
    text << "\n";
    mipsrecomp::StaticFunctionLists statics(context.sections.size());
    for (size_t i = 0; i < context.functions.size(); i++) {
        if (!mipsrecomp::recompile_function_text(context, i, text, statics)) {
            std::cerr << "cannot translate " << context.functions[i].name << "\n";
            return 1;
        }
        text << "\n";
    }
    text << "recomp_func_t* const functions[] = {\n";
    for (const mipsrecomp::Function& function : context.functions) text << "    " << function.name << ",\n";
    text << "};\nconst size_t function_count = " << context.functions.size() << ";\n\n}  // namespace corpus_text\n";

    const std::string temporary = std::string(argv[1]) + ".temp";
    std::ofstream out(temporary, std::ios::binary);
    out << text.str();
    out.close();
    // Closing flushes the stream, so a late write error shows in its state here. The rename then
    // gives the output path only a completely written file.
    if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
