# Warnings and sanitizers for every target of the project.
function(qs_set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(QSPOOL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QSPOOL_SANITIZE)
    # The library's own checks (bounds of operator[], clamp's arguments, ...) run alongside.
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QSPOOL_FUZZ)
    # Coverage for libFuzzer in every library; the fuzz targets add the fuzzer's main.
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
    # clang before 19 needs sized deallocation asked for (node_list.cpp uses it).
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fsized-deallocation
                                             -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
