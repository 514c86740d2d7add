# Authenticode signatures (SHA-256) for the Windows downloads, made with osslsigncode. The
# certificate is the builder's, given at configure time; no key or password is ever part of the
# sources:
#   -DZELMARK_SIGN_PKCS12=cert.p12 -DZELMARK_SIGN_PASSWORD_FILE=password.txt
#   -DZELMARK_SIGN_PKCS11_MODULE=/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so
#       -DZELMARK_SIGN_PKCS11_KEY="pkcs11:token=...;object=..." -DZELMARK_SIGN_CERTIFICATE=cert.pem
#       [-DZELMARK_SIGN_PASSWORD_FILE=pin.txt]
#   [-DZELMARK_SIGN_TIMESTAMP_URL=http://timestamp.example]
# Without a certificate the build makes a throwaway self-signed one of its own, so that every build
# signs and the tests check every signature; such downloads are named and described as
# test-signed.
# The signature's own time is the commit's (SOURCE_DATE_EPOCH), so that the same key signs the same
# commit into the same bytes; a timestamp server adds the real time.
# Sets ZELMARK_SIGN_COMMAND (append the file to sign in place), ZELMARK_SIGN_VERIFY_CA (what the
# tests verify against; empty: the system's certificate authorities) and ZELMARK_TEST_SIGNED.
set(ZELMARK_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing key and certificate")
set(ZELMARK_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the PKCS#12 password or the token's PIN")
set(ZELMARK_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token holding the key")
set(ZELMARK_SIGN_PKCS11_KEY "" CACHE STRING "PKCS#11 URI of the key on the token")
set(ZELMARK_SIGN_CERTIFICATE "" CACHE FILEPATH
    "The code-signing certificate (and its chain) that goes with the token's key (PEM)")
set(ZELMARK_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server (none when empty)")

find_program(ZELMARK_OSSLSIGNCODE osslsigncode REQUIRED)
set(settings "${CMAKE_BINARY_DIR}/signing/settings.sh")
set(ZELMARK_TEST_SIGNED OFF)
set(ZELMARK_SIGN_VERIFY_CA "")
if(ZELMARK_SIGN_PKCS12)
    set(key_lines "pkcs12='${ZELMARK_SIGN_PKCS12}'")
elseif(ZELMARK_SIGN_PKCS11_MODULE)
    if(NOT ZELMARK_SIGN_PKCS11_KEY OR NOT ZELMARK_SIGN_CERTIFICATE)
        message(FATAL_ERROR "ZELMARK_SIGN_PKCS11_MODULE needs ZELMARK_SIGN_PKCS11_KEY and "
                            "ZELMARK_SIGN_CERTIFICATE")
    endif()
    set(key_lines "pkcs11_module='${ZELMARK_SIGN_PKCS11_MODULE}'\n"
                  "pkcs11_key='${ZELMARK_SIGN_PKCS11_KEY}'\n"
                  "certificate='${ZELMARK_SIGN_CERTIFICATE}'")
    string(CONCAT key_lines ${key_lines})
else()
    # The throwaway certificate: made once per build folder, never installed anywhere, good for
    # nothing but these downloads' tests.
    set(ZELMARK_TEST_SIGNED ON)
    find_program(ZELMARK_OPENSSL openssl REQUIRED)
    set(test_dir "${CMAKE_BINARY_DIR}/signing")
    set(ZELMARK_SIGN_VERIFY_CA "${test_dir}/test-certificate.pem")
    if(NOT EXISTS "${test_dir}/test-certificate.p12")
        file(MAKE_DIRECTORY "${test_dir}")
        string(RANDOM LENGTH 32 password)
        file(WRITE "${test_dir}/test-password.txt" "${password}\n")
        execute_process(
            COMMAND "${ZELMARK_OPENSSL}" req -x509 -newkey rsa:3072 -sha256 -days 3650 -nodes
                    -keyout "${test_dir}/test-key.pem" -out "${test_dir}/test-certificate.pem"
                    -subj "/O=Zelmark Updater test build/CN=Test signature, not Tarvik's"
                    -addext "keyUsage=critical,digitalSignature"
                    -addext "extendedKeyUsage=codeSigning"
                    -addext "basicConstraints=critical,CA:FALSE"
            COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET ERROR_QUIET)
        execute_process(
            COMMAND "${ZELMARK_OPENSSL}" pkcs12 -export -name "Zelmark Updater test build"
                    -inkey "${test_dir}/test-key.pem" -in "${test_dir}/test-certificate.pem"
                    -passout "file:${test_dir}/test-password.txt"
                    -out "${test_dir}/test-certificate.p12"
            COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE "${test_dir}/test-key.pem")
    endif()
    set(key_lines "pkcs12='${test_dir}/test-certificate.p12'")
    set(ZELMARK_SIGN_PASSWORD_FILE "${test_dir}/test-password.txt")
endif()
string(CONCAT settings_text
     "# What packaging/windows/sign.sh signs with (written by cmake/Signing.cmake).\n"
     "osslsigncode='${ZELMARK_OSSLSIGNCODE}'\n"
     "${key_lines}\n"
     "password_file='${ZELMARK_SIGN_PASSWORD_FILE}'\n"
     "timestamp_url='${ZELMARK_SIGN_TIMESTAMP_URL}'\n"
     "signing_time='${ZELMARK_SOURCE_DATE_EPOCH}'\n")
# Written only when it changes: the downloads are signed again when it does.
file(CONFIGURE OUTPUT "${settings}" CONTENT "${settings_text}" @ONLY)
set(ZELMARK_SIGN_SETTINGS "${settings}")
set(ZELMARK_SIGN_COMMAND sh "${PROJECT_SOURCE_DIR}/packaging/windows/sign.sh" "${settings}")
