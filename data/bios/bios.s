# Sormandelix PC BIOS: the firmware of the emulated PC behind the "ms-dos" source.
# Loaded at F000:0100 (image offset 0 = linear F0100); it runs with CS = F000 and reaches its
# own data through DS = F010, where offsets equal image offsets. The words F000:0000-00FF
# are the interpreter's registers and are never touched.
  .intel_syntax noprefix
  .code16
  .arch i8086
  .text
bios_start:
  .byte 0xE9
  .word main - (bios_start + 3)
  .include "bios_tables.s"

  .set IMAGE_SEG, 0xF010
  .set BDA, 0x0040
  .set TICKS, 0x6C
  .set SHIFT_FLAGS, 0x17
  .set CUR_COL, 0x9D
  .set CUR_ROW, 0x9E
  .set KEY_EXT, 0xA5
  .set KEY_CODE, 0xA6
  .set KEY_HEAD, 0xAA
  .set KEY_TAIL, 0xAC
  .set KEY_BUF, 0xB0
  .set DISK_LO, 0xE0
  .set DISK_HI, 0xE2
  .set LINE_SEG, 0x0050
  .set LINE_MAX, 60
  .set TIME_BUF, 0x0100

main:
  cli
  mov bx, ax                  # hard-disk sectors: AX low word, CX high word
  mov dx, cx
  xor ax, ax
  mov ss, ax
  mov sp, 0x7C00
  mov es, ax
  xor di, di
  mov cx, 256
  cld
vectors:
  mov ax, offset iret_handler
  stosw
  mov ax, IMAGE_SEG
  stosw
  loop vectors
  mov word ptr es:[0x07 * 4], offset int07
  mov word ptr es:[0x08 * 4], offset int08
  mov word ptr es:[0x10 * 4], offset int10
  mov word ptr es:[0x16 * 4], offset int16
  mov ax, BDA
  mov es, ax
  mov word ptr es:[TICKS], 0
  mov word ptr es:[TICKS + 2], 0
  mov word ptr es:[KEY_HEAD], 0
  mov word ptr es:[KEY_TAIL], 0
  mov byte ptr es:[CUR_COL], 0
  mov byte ptr es:[CUR_ROW], 0
  mov es:[DISK_LO], bx
  mov es:[DISK_HI], dx
  mov ax, IMAGE_SEG
  mov ds, ax
  sti
  mov ah, 0
  mov al, 3
  int 0x10
  call cls
  mov si, offset banner
  call puts
  call banner_bar
  mov si, offset memory_line
  call puts
  mov si, offset disk_line
  call puts
  mov ax, BDA
  mov es, ax
  mov ax, es:[DISK_LO]
  mov dx, es:[DISK_HI]
  call print_u32
  mov si, offset sectors_line
  call puts
  # Try the boot sector: the host's disk service transfers nothing, so nothing boots.
  mov ax, 0x0201
  mov bx, 0x7C00
  xor cx, cx
  mov es, cx
  inc cx
  xor dx, dx
  .byte 0x0F, 0x02
  mov si, offset no_boot
  call puts

shell:
  mov si, offset prompt
  call puts
  call read_line
  call upcase_word
  mov ax, LINE_SEG
  mov es, ax
  cmp byte ptr es:[0], 0
  je shell
  mov si, offset cmd_help
  call match
  je do_help
  mov si, offset cmd_ver
  call match
  je do_ver
  mov si, offset cmd_time
  call match
  je do_time
  mov si, offset cmd_cls
  call match
  je do_cls
  mov si, offset cmd_echo
  call match
  je do_echo
  mov si, offset bad_command
  call puts
  jmp shell
do_help:
  mov si, offset help_text
  call puts
  jmp shell
do_ver:
  mov si, offset version
  call puts
  mov si, offset crlf
  call puts
  jmp shell
do_cls:
  call cls
  jmp shell
do_echo:
  mov si, 4
  call puts_line
  mov si, offset crlf
  call puts
  jmp shell
do_time:
  mov ax, LINE_SEG
  mov es, ax
  mov bx, TIME_BUF
  .byte 0x0F, 0x01            # host time: nine dwords at ES:BX
  mov si, offset time_line
  call puts
  mov al, es:[TIME_BUF + 8]
  call print2
  mov al, ':'
  call putc
  mov al, es:[TIME_BUF + 4]
  call print2
  mov al, ':'
  call putc
  mov al, es:[TIME_BUF]
  call print2
  mov si, offset crlf
  call puts
  jmp shell

# Character AL through the video service.
putc:
  push ax
  push bx
  mov ah, 0x0E
  xor bh, bh
  int 0x10
  pop bx
  pop ax
  ret

# Zero-terminated text at DS:SI.
puts:
  push ax
  push si
puts_next:
  lodsb
  or al, al
  jz puts_done
  call putc
  jmp puts_next
puts_done:
  pop si
  pop ax
  ret

# Zero-terminated text in the line buffer from offset SI; a leading blank is skipped.
puts_line:
  push ds
  push ax
  mov ax, LINE_SEG
  mov ds, ax
  cmp byte ptr [si], ' '
  jne puts_line_text
  inc si
puts_line_text:
  pop ax
  call puts
  pop ds
  ret

# Two decimal digits of AL (0..99).
print2:
  push ax
  aam
  add ax, 0x3030
  xchg al, ah
  call putc
  xchg al, ah
  call putc
  pop ax
  ret

# DX:AX in decimal.
print_u32:
  push ax
  push bx
  push cx
  push dx
  push si
  xor cx, cx
  mov bx, 10
u32_digit:
  push ax
  mov ax, dx
  xor dx, dx
  div bx
  mov si, ax
  pop ax
  div bx
  push dx
  inc cx
  mov dx, si
  mov si, ax
  or si, dx
  jnz u32_digit
u32_print:
  pop ax
  add al, '0'
  call putc
  loop u32_print
  pop si
  pop dx
  pop cx
  pop bx
  pop ax
  ret

# Blank page with attribute 07, cursor home.
cls:
  push ax
  push cx
  push dx
  push di
  push es
  mov ax, 0xB800
  mov es, ax
  xor di, di
  mov ax, 0x0720
  mov cx, 2000
  cld
  rep stosw
  mov ah, 2
  xor bh, bh
  xor dx, dx
  int 0x10
  pop es
  pop di
  pop dx
  pop cx
  pop ax
  ret

# The banner row in white on blue.
banner_bar:
  push ax
  push cx
  push di
  push es
  mov ax, 0xB800
  mov es, ax
  mov di, 1
  mov cx, 80
  mov al, 0x1F
bar_cell:
  stosb
  inc di
  loop bar_cell
  pop es
  pop di
  pop cx
  pop ax
  ret

# Reads a line into LINE_SEG:0 (zero-terminated) with echo; Ctrl+C gives an empty line.
read_line:
  push ax
  push di
  push es
  mov ax, LINE_SEG
  mov es, ax
  xor di, di
read_key:
  xor ah, ah
  int 0x16
  cmp al, 13
  je read_done
  cmp al, 3
  je read_break
  cmp al, 8
  je read_back
  cmp al, 0x20
  jb read_key
  cmp di, LINE_MAX
  jae read_key
  stosb
  call putc
  jmp read_key
read_back:
  or di, di
  jz read_key
  dec di
  call putc
  jmp read_key
read_break:
  mov si, offset break_text
  call puts
  xor di, di
read_done:
  mov byte ptr es:[di], 0
  mov si, offset crlf
  call puts
  pop es
  pop di
  pop ax
  ret

# The first word of the line in capitals.
upcase_word:
  push ax
  push si
  push ds
  mov ax, LINE_SEG
  mov ds, ax
  xor si, si
up_next:
  mov al, [si]
  or al, al
  jz up_done
  cmp al, ' '
  je up_done
  cmp al, 'a'
  jb up_keep
  cmp al, 'z'
  ja up_keep
  sub al, 0x20
  mov [si], al
up_keep:
  inc si
  jmp up_next
up_done:
  pop ds
  pop si
  pop ax
  ret

# ZF set when the line's first word is the command at DS:SI.
match:
  push ax
  push di
  push si
  push es
  mov ax, LINE_SEG
  mov es, ax
  xor di, di
match_char:
  lodsb
  or al, al
  jz match_end
  cmp al, es:[di]
  jne match_done
  inc di
  jmp match_char
match_end:
  mov al, es:[di]
  or al, al
  jz match_done
  cmp al, ' '
match_done:
  pop es
  pop si
  pop di
  pop ax
  ret

# The idle animation in the banner row's last cell.
idle:
  push ax
  push bx
  push es
  mov bx, BDA
  mov es, bx
  mov bx, es:[TICKS]
  shr bx, 1
  and bx, 3
  mov al, spinner[bx]
  mov bx, 0xB800
  mov es, bx
  mov es:[158], al
  mov byte ptr es:[159], 0x1E
  pop es
  pop bx
  pop ax
  ret

iret_handler:
  iret

# Timer: count ticks, acknowledge the interrupt controller.
int08:
  push ax
  push ds
  mov ax, BDA
  mov ds, ax
  add word ptr [TICKS], 1
  adc word ptr [TICKS + 2], 0
  mov al, 0x20
  out 0x20, al
  pop ds
  pop ax
  iret

# Key from the host: 0040:00A5 says whether 0040:00A6 is a scan code; into the ring of 16.
int07:
  push ax
  push bx
  push ds
  mov ax, BDA
  mov ds, ax
  mov al, [KEY_CODE]
  xor ah, ah
  cmp byte ptr [KEY_EXT], 0
  je key_ascii
  mov ah, al
  xor al, al
key_ascii:
  mov bx, [KEY_TAIL]
  sub bx, [KEY_HEAD]
  cmp bx, 16
  jae key_full
  mov bx, [KEY_TAIL]
  and bx, 15
  shl bx, 1
  mov [KEY_BUF + bx], ax
  inc word ptr [KEY_TAIL]
key_full:
  pop ds
  pop bx
  pop ax
  iret

# Video: keep the BIOS cursor as the host's hook moves its own.
int10:
  push ds
  push bx
  mov bx, BDA
  mov ds, bx
  cmp ah, 0x0E
  je tty
  cmp ah, 0x02
  je set_cursor
  cmp ah, 0x03
  je get_cursor
  jmp video_done
set_cursor:
  mov [CUR_COL], dl
  mov [CUR_ROW], dh
  jmp video_done
get_cursor:
  mov dl, [CUR_COL]
  mov dh, [CUR_ROW]
  xor cx, cx
  jmp video_done
tty:
  cmp al, 13
  jne tty_lf
  mov byte ptr [CUR_COL], 0
  jmp tty_scroll
tty_lf:
  cmp al, 10
  jne tty_bs
  inc byte ptr [CUR_ROW]
  jmp tty_scroll
tty_bs:
  cmp al, 8
  jne tty_tab
  cmp byte ptr [CUR_COL], 0
  je tty_scroll
  dec byte ptr [CUR_COL]
  jmp tty_scroll
tty_tab:
  cmp al, 9
  jne tty_char
  add byte ptr [CUR_COL], 4
  jmp tty_scroll
tty_char:
  cmp al, 0x1F
  jb tty_scroll
  inc byte ptr [CUR_COL]
  cmp byte ptr [CUR_COL], 80
  jb tty_scroll
  mov byte ptr [CUR_COL], 0
  inc byte ptr [CUR_ROW]
tty_scroll:
  cmp byte ptr [CUR_ROW], 25
  jne video_done
  mov byte ptr [CUR_ROW], 24
video_done:
  pop bx
  pop ds
  iret

# Read key: AH = 0 waits for a key and returns AL = character, AH = scan code.
int16:
  sti
  push bx
  push ds
  mov bx, BDA
  mov ds, bx
key_wait:
  mov bx, [KEY_HEAD]
  cmp bx, [KEY_TAIL]
  jne key_take
  push ds
  mov bx, IMAGE_SEG
  mov ds, bx
  call idle
  pop ds
  jmp key_wait
key_take:
  and bx, 15
  shl bx, 1
  mov ax, [KEY_BUF + bx]
  inc word ptr [KEY_HEAD]
  pop ds
  pop bx
  iret

spinner:
  .ascii "|/-\\"
banner:
  .asciz "Sormandelix PC BIOS 1.0\r\n"
version:
  .asciz "Sormandelix PC BIOS version 1.0"
memory_line:
  .asciz "Memory: 640K\r\n"
disk_line:
  .asciz "Hard disk: "
sectors_line:
  .asciz " sectors\r\n"
no_boot:
  .asciz "No bootable disk. Type HELP for the commands.\r\n\r\n"
prompt:
  .asciz "SORM> "
crlf:
  .asciz "\r\n"
break_text:
  .asciz "^C"
bad_command:
  .asciz "Bad command or file name\r\n"
time_line:
  .asciz "Time: "
help_text:
  .ascii "HELP  this list\r\n"
  .ascii "VER   BIOS version\r\n"
  .ascii "TIME  the host's clock\r\n"
  .ascii "CLS   clear the screen\r\n"
  .asciz "ECHO  print the rest of the line\r\n"
cmd_help:
  .asciz "HELP"
cmd_ver:
  .asciz "VER"
cmd_time:
  .asciz "TIME"
cmd_cls:
  .asciz "CLS"
cmd_echo:
  .asciz "ECHO"
