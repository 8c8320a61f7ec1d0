"""The census of the game's calls, read from its sources at build time.

scripts/list_call_contracts.py runs it and writes the rows the census test
(CallContracts in game_tests) reads. Its modules, each a census of its own
on one reading of the sources:

- reading: the sources as text (files, macros, function definitions, the
  kit's call wrappers), and the bracket and literal helpers every other
  module uses;
- contracts: what each routine reads, gives and writes through, read from
  its code or its declaration, and the words each call passes (the rows
  ROUTINE, DECL, CALL, STALE, HOOK); the walk of one body is in walk;
- census: the program read whole (its functions, the tables' rows, the
  declarations) and the lookups every census shares;
- words: where each declared address word goes, followed into helpers and
  callees (WORD);
- dispatch: a result read that the callee's declaration does not give, a
  call that passes by the dispatch, a fake not made from its declaration
  (RESULT_READ, BYPASS, FAKE);
- constants: integer constants by name as each file sees them, and those
  that restate a declared routine's address (RESTATED);
- named_calls: whether each call a routine's description names is made
  through the dispatch (NAMED);
- frame_slots: the frame slots handed to callees' written words, with
  their room against the block each declaration names behind the word, the
  reads back of those blocks and the slots named outside their frames
  (SLOT, SLOT_READ, SLOT_OUTSIDE);
- conventions: the pairs of a routine and a service that the convention
  sections of the descriptions draw, printed on asking (no rows).
"""
