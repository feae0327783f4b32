# Writes OUTPUT, a C++ file defining desktop::FUNCTION() that returns the text
# of INPUT. Run at build time: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -P
file(READ ${INPUT} text)
string(FIND "${text}" ")tavolin_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} must not contain )tavolin_text\"")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; edit that file instead.\n"
  "namespace desktop {\nconst char* ${FUNCTION}() {\n    return R\"tavolin_text(${text})tavolin_text\";\n}\n}  // namespace desktop\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
