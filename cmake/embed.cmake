# Writes OUT: the files of FILES (a |-list) as the byte arrays behind NAME[] and
# their sizes in NAMESizes[], for duplexion_embed. Run as cmake -P.
string(REPLACE "|" ";" FILES "${FILES}")
set(body "#include <cstdint>\n\nnamespace {\n")
set(ptrs "")
set(sizes "")
set(i 0)
foreach(path ${FILES})
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const uint8_t b${i}[] = {${bytes}};\n")
  string(APPEND ptrs "b${i}, ")
  string(APPEND sizes "${size}, ")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "}  // namespace\n\n"
  "extern const uint8_t* const ${NAME}[] = {${ptrs}};\n"
  "extern const uint32_t ${NAME}Sizes[] = {${sizes}};\n")
file(WRITE ${OUT} "${body}")
