# Checks the folder order of src/: README.md's layout table lists the
# folders lowest first, and a file may include headers of its own folder and
# of folders listed before it, never of one listed after it (so the folders
# form no cycle either). A file (source, header or form) in a folder the
# table does not list fails too.
#   cmake -DROOT=<repository> -P check_layout.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

# The table's rows that name a folder of src/, in their order.
file(STRINGS ${ROOT}/README.md rows REGEX "^\\| `src/[^`]+` \\|")
set(order)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\| `src/([^`]+)` \\|.*" "\\1" folder "${row}")
  if(folder IN_LIST order)
    message(FATAL_ERROR "src/${folder} is listed twice in README's layout table")
  endif()
  list(APPEND order ${folder})
endforeach()
if(NOT order)
  message(FATAL_ERROR "README's layout table lists no folder of src/")
endif()

# The listed folder a path (relative to src/) lies in, the deepest one;
# empty when none.
function(folder_of path out)
  set(best "")
  foreach(f IN LISTS order)
    string(LENGTH "${best}" bn)
    string(FIND "${path}" "${f}/" at)
    string(LENGTH "${f}" n)
    if(at EQUAL 0 AND n GREATER bn)
      set(best ${f})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(faults)
file(GLOB_RECURSE files RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/src/*.ui)
foreach(file IN LISTS files)
  folder_of(${file} from)
  if(from STREQUAL "")
    list(APPEND faults "src/${file} lies in a folder README's layout table does not list")
    continue()
  endif()
  list(FIND order ${from} fromIndex)
  # Quoted includes, and the headers a form file names for its widgets.
  file(STRINGS ${ROOT}/src/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"|<header>")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
    elseif(line MATCHES "<header>([^<]+)</header>")
      set(header ${CMAKE_MATCH_1})
    else()
      continue()
    endif()
    folder_of(${header} to)
    if(to STREQUAL "")
      continue()  # generated headers and the folder's own local names
    endif()
    list(FIND order ${to} toIndex)
    if(toIndex GREATER fromIndex)
      list(APPEND faults "src/${file} includes ${header}: src/${to} comes after src/${from} in README's layout table")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the folder order:\n${text}")
endif()
list(JOIN order " < " text)
message(STATUS "Folder order kept: ${text}")
