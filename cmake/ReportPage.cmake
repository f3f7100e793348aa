# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the contest report's page one file, run as a script at build time:
#   cmake -DPAGE=index.html -DSTYLE=report.css -DSCRIPTS="a.js|b.js" -DLICENCE=licence.txt
#         -DHEAD=out-head.html -DTAIL=out-tail.html -P ReportPage.cmake
# The page's style sheet and scripts go inside it, each allowed by the SHA-256 of its text in the
# page's Content-Security-Policy (no 'unsafe-inline'), so that it works opened from file:, where
# a page may not read the files beside it. The page is cut at its data block: the program writes
# HEAD, the contest's data, then TAIL. The table library's licence goes in front of its script.

# "sha256-…" of a text, in the base64 that a Content-Security-Policy reads.
function(csp_hash text out)
  string(SHA256 hex "${text}")
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(encoded "")
  # 32 bytes: ten groups of three, then two bytes and one '='.
  foreach(group RANGE 0 10)
    math(EXPR start "${group} * 6")
    if(group LESS 10)
      string(SUBSTRING "${hex}" ${start} 6 chunk)
      math(EXPR value "0x${chunk}")
      set(sextets 4)
    else()
      string(SUBSTRING "${hex}" ${start} 4 chunk)
      math(EXPR value "0x${chunk} << 8")
      set(sextets 3)
    endif()
    foreach(shift 18 12 6 0)
      if(sextets GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 letter)
        string(APPEND encoded "${letter}")
        math(EXPR sextets "${sextets} - 1")
      endif()
    endforeach()
  endforeach()
  set(${out} "'sha256-${encoded}='" PARENT_SCOPE)
endfunction()

# Replaces `from` by `to` in the page, failing when the page does not hold it once.
function(replace_once from to)
  string(FIND "${page}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ReportPage: ${PAGE} has no ${from}")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${page}")
  set(page "${replaced}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE}" page)
file(READ "${STYLE}" style)
file(READ "${LICENCE}" licence)
string(REPLACE "*/" "* /" licence "${licence}")

# A text that held the end of its element would end it early in the page.
function(check_inside text closing path)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "${closing}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "ReportPage: ${path} holds ${closing}, which would end it in the page")
  endif()
endfunction()

check_inside("${style}" "</style" "${STYLE}")
set(style "\n${style}")
csp_hash("${style}" style_hash)
replace_once("<link rel=\"stylesheet\" href=\"report.css\">" "<style>${style}</style>")

string(REPLACE "|" ";" scripts "${SCRIPTS}")
set(script_hashes "")
set(first TRUE)
foreach(path IN LISTS scripts)
  file(READ "${path}" script)
  get_filename_component(name "${path}" NAME)
  if(first)
    set(script "/* The licence of the table library below:\n${licence}*/\n${script}")
    set(first FALSE)
  endif()
  check_inside("${script}" "</script" "${path}")
  set(script "\n${script}\n")
  csp_hash("${script}" hash)
  string(APPEND script_hashes " ${hash}")
  replace_once("<script src=\"${name}\"></script>" "<script>${script}</script>")
endforeach()
replace_once("script-src 'self'; style-src 'self'"
             "script-src${script_hashes}; style-src ${style_hash}")

set(data_open "<script type=\"application/json\" id=\"report-data\">")
string(FIND "${page}" "${data_open}</script>" at)
if(at EQUAL -1)
  message(FATAL_ERROR "ReportPage: ${PAGE} has no empty data block")
endif()
string(LENGTH "${data_open}" open_length)
math(EXPR cut "${at} + ${open_length}")
string(SUBSTRING "${page}" 0 ${cut} head)
string(SUBSTRING "${page}" ${cut} -1 tail)
file(WRITE "${HEAD}" "${head}")
file(WRITE "${TAIL}" "${tail}")
