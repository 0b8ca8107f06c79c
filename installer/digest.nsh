; ${FileSha256} PATH OUT (${un.FileSha256} in the uninstaller): OUT gets the SHA-256 of the file
; at PATH in lower-case hex, or "" when it cannot be read. Through Windows' own CryptoAPI: NSIS
; has no digest of its own.
!macro FileSha256Call PREFIX PATH OUT
  Push `${PATH}`
  Call ${PREFIX}FileSha256
  Pop ${OUT}
!macroend
!define FileSha256 `!insertmacro FileSha256Call ""`
!define un.FileSha256 `!insertmacro FileSha256Call "un."`

!macro FileSha256Function PREFIX
  Function ${PREFIX}FileSha256
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    ; GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p.r1'
    StrCpy $0 ""
    ${If} $1 P<> -1
      ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256
      System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i.r3'
      ${If} $3 <> 0
        System::Call 'advapi32::CryptCreateHash(p r2, i 0x800C, p 0, i 0, *p .r4) i.r3'
        ${If} $3 <> 0
          System::Alloc 65536
          Pop $5
          ${Do}
            System::Call 'kernel32::ReadFile(p r1, p r5, i 65536, *i .r6, p 0) i.r3'
            ${If} $3 = 0
            ${OrIf} $6 = 0
              ${ExitDo}
            ${EndIf}
            System::Call 'advapi32::CryptHashData(p r4, p r5, i r6, i 0) i.r3'
            ${IfThen} $3 = 0 ${|} ${ExitDo} ${|}
          ${Loop}
          ; HP_HASHVAL; a failed read or hash leaves no digest rather than a wrong one.
          ${If} $3 <> 0
            System::Call 'advapi32::CryptGetHashParam(p r4, i 2, p r5, *i 32, i 0) i.r3'
          ${EndIf}
          ${If} $3 <> 0
            ${For} $6 0 31
              IntOp $7 $5 + $6
              System::Call '*$7(&i1 .r7)'
              IntOp $7 $7 & 0xFF
              IntFmt $7 "%02x" $7
              StrCpy $0 "$0$7"
            ${Next}
          ${EndIf}
          System::Free $5
          System::Call 'advapi32::CryptDestroyHash(p r4)'
        ${EndIf}
        System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro FileSha256Function ""
!insertmacro FileSha256Function "un."
