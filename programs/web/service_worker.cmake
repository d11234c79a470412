# Writes the site's service worker (cmake -DSITE=DIR -DFILES=NAMES -DTEMPLATE=sw.js.in -P): the
# files it keeps, and a version from their contents.
set(hashes "")
set(quoted "\"./\"")
foreach(file ${FILES})
    file(SHA256 ${SITE}/${file} hash)
    string(APPEND hashes "${file} ${hash}\n")
    string(APPEND quoted ", \"${file}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES ${quoted})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
