/*
 * Describes single SPIR-V opcodes through table lookups and switches, without any state of its
 * own. findOpcode searches the generated grammar table, while the other functions hold
 * hand-written knowledge of a smaller subset. The two layout functions return word positions that
 * forEachIdOperand and forEachLabel walk, so values and branch targets are reported separately. An
 * opcode missing from a layout function reports no operands there, so support for a new opcode
 * usually means an entry in several of these functions.
 */
#include "spirv_opcodes.h"

#include <algorithm>

namespace Prism::spirv {

const OpcodeInfo* findOpcode(uint32_t opcode) {
    const OpcodeInfo* end = opcodeTable + opcodeTableSize;
    // The binary search needs opcodeTable sorted by ascending opcode. It finds the first entry not
    // below the request, so a gap yields a neighbour, which the equality test turns into nullptr.
    const OpcodeInfo* it =
        std::lower_bound(opcodeTable, end, opcode, [](const OpcodeInfo& info, uint32_t op) { return info.opcode < op; });
    return (it != end && it->opcode == opcode) ? it : nullptr;
}

bool isSupported(uint32_t opcode) {
    using namespace spv;
    // The ranges rely on the numeric order of the opcodes and include both ends. Opcodes outside
    // them, such as OpImageQuerySizeLod, need a case in the switch.
    if ((opcode >= OpImageSampleImplicitLod && opcode <= OpImageWrite) || (opcode >= OpIAdd && opcode <= OpSMulExtended) ||
        (opcode >= OpLogicalEqual && opcode <= OpFUnordGreaterThanEqual) ||
        (opcode >= OpShiftRightLogical && opcode <= OpBitCount)) {
        return true;
    }
    switch (opcode) {
    case OpUndef: case OpSource: case OpName: case OpMemberName: case OpExtension: case OpExtInstImport:
    case OpExtInst: case OpMemoryModel: case OpEntryPoint: case OpExecutionMode: case OpCapability:
    case OpTypeVoid: case OpTypeBool: case OpTypeInt: case OpTypeFloat: case OpTypeVector: case OpTypeMatrix:
    case OpTypeImage: case OpTypeSampler: case OpTypeSampledImage: case OpTypeArray: case OpTypeRuntimeArray:
    case OpTypeStruct: case OpTypePointer: case OpTypeFunction: case OpConstantTrue: case OpConstantFalse:
    case OpConstant: case OpConstantComposite: case OpConstantNull: case OpSpecConstantTrue:
    case OpSpecConstantFalse: case OpSpecConstant: case OpFunction: case OpFunctionParameter: case OpFunctionEnd:
    case OpFunctionCall: case OpVariable: case OpLoad: case OpStore: case OpAccessChain: case OpDecorate:
    case OpMemberDecorate: case OpVectorShuffle: case OpCompositeConstruct: case OpCompositeExtract:
    case OpCompositeInsert: case OpCopyObject: case OpTranspose: case OpSampledImage: case OpImage:
    case OpImageQuerySizeLod: case OpImageQueryLevels: case OpConvertFToU: case OpConvertFToS:
    case OpConvertSToF: case OpConvertUToF: case OpBitcast: case OpSNegate: case OpFNegate: case OpAny:
    case OpAll: case OpDPdx: case OpDPdy: case OpFwidth: case OpPhi: case OpLoopMerge: case OpSelectionMerge:
    case OpLabel: case OpBranch: case OpBranchConditional: case OpSwitch: case OpKill: case OpReturn:
    case OpReturnValue: case OpUnreachable: case OpCopyLogical:
        return true;
    default:
        return false;
    }
}

// Merge instructions name labels too but do not end a block, so they are absent. Block walks stop
// at these opcodes and would run into the next block if one were left out.
bool isTerminator(uint32_t opcode) {
    using namespace spv;
    switch (opcode) {
    case OpBranch: case OpBranchConditional: case OpSwitch: case OpKill: case OpReturn: case OpReturnValue:
    case OpUnreachable:
        return true;
    default:
        return false;
    }
}

bool isDebug(uint32_t opcode) {
    return opcode == spv::OpSource || opcode == spv::OpName || opcode == spv::OpMemberName;
}

OperandLayout idOperands(uint32_t opcode) {
    using namespace spv;
    // These hold two ids in words 3 and 4, after the result type and result id. The logical range
    // stops at OpLogicalAnd because OpLogicalNot takes one operand and OpSelect three.
    if ((opcode >= OpIAdd && opcode <= OpSMulExtended) || (opcode >= OpLogicalEqual && opcode <= OpLogicalAnd) ||
        (opcode >= OpIEqual && opcode <= OpFUnordGreaterThanEqual) ||
        (opcode >= OpShiftRightLogical && opcode <= OpBitwiseAnd)) {
        return {3, 2};
    }
    switch (opcode) {
    case OpExtInst: return {3, All, 1, 1};
    // The function id in word 2 is followed by a name string of varying length, then by the
    // interface ids.
    case OpEntryPoint: return {2, All, 1, 1, true};
    case OpExecutionMode: case OpDecorate: case OpMemberDecorate: case OpBranchConditional: case OpSwitch:
    case OpReturnValue:
        return {1, 1};
    case OpTypeVector: case OpTypeImage: case OpTypeSampledImage: case OpTypeRuntimeArray: return {2, 1};
    case OpTypeArray: return {2, 2};
    case OpTypeStruct: case OpTypeFunction: return {2, All};
    case OpTypePointer: case OpLoad: case OpCompositeExtract: case OpCopyObject: case OpTranspose: case OpImage:
    case OpImageQueryLevels: case OpConvertFToU: case OpConvertFToS: case OpConvertSToF: case OpConvertUToF:
    case OpBitcast: case OpSNegate: case OpFNegate: case OpAny: case OpAll: case OpLogicalNot: case OpNot:
    case OpBitReverse: case OpBitCount: case OpDPdx: case OpDPdy: case OpFwidth: case OpCopyLogical:
        return {3, 1};
    case OpConstantComposite: case OpFunctionCall: case OpAccessChain: case OpCompositeConstruct: return {3, All};
    case OpFunction: case OpVariable: return {4, 1};
    case OpStore: return {1, 2};
    case OpVectorShuffle: case OpCompositeInsert: case OpSampledImage: case OpImageQuerySizeLod: return {3, 2};
    // Operand 2, in word 5, is the optional image operands mask and not an id. The next group has
    // one more id before its mask.
    case OpImageSampleImplicitLod: case OpImageSampleExplicitLod: case OpImageSampleProjImplicitLod:
    case OpImageSampleProjExplicitLod: case OpImageFetch: case OpImageRead:
        return {3, All, 1, 2};
    case OpImageSampleDrefImplicitLod: case OpImageSampleDrefExplicitLod: case OpImageSampleProjDrefImplicitLod:
    case OpImageSampleProjDrefExplicitLod: case OpImageGather: case OpImageDrefGather:
        return {3, All, 1, 3};
    case OpImageWrite: return {1, All, 1, 3};
    case OpSelect: case OpBitFieldSExtract: case OpBitFieldUExtract: return {3, 3};
    case OpBitFieldInsert: return {3, 4};
    // Values sit in words 3, 5, 7 and so on; the parent labels between them are not reported.
    case OpPhi: return {3, All, 2};
    default: return {};
    }
}

OperandLayout labelOperands(uint32_t opcode) {
    using namespace spv;
    switch (opcode) {
    case OpLoopMerge: return {1, 2};
    case OpSelectionMerge: case OpBranch: return {1, 1};
    case OpBranchConditional: return {2, 2};
    // The default label is word 2 and case labels are words 4, 6 and so on, which assumes case
    // literals of one word.
    case OpSwitch: return {2, All, 2};
    default: return {};
    }
}

} // namespace Prism::spirv
