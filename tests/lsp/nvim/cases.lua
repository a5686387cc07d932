-- End-to-end cases of mirk-lsp with Neovim's own LSP client, run
-- headless by run.sh: one case a run, named by MIRK_LSP_CASE, in the
-- folder MIRK_LSP_DIR. A case that fails ends Neovim with status 1 and
-- says why on standard error.
local server = os.getenv('MIRK_LSP')
local case = os.getenv('MIRK_LSP_CASE')
local dir = os.getenv('MIRK_LSP_DIR')
local timeout = 10000

local function fail(message)
  io.stderr:write('FAIL (' .. case .. '): ' .. message .. '\n')
  vim.cmd('cquit 1')
end

local function check(condition, message)
  if not condition then
    fail(message)
  end
end

local function write_file(name, text)
  local file = assert(io.open(dir .. '/' .. name, 'wb'))
  file:write(text)
  file:close()
end

-- The publishDiagnostics notifications, counted by URI.
local published = {}
local publish = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  published[result.uri] = (published[result.uri] or 0) + 1
  return publish(err, result, ctx, config)
end

local client_id = vim.lsp.start_client({ cmd = { server }, root_dir = dir, name = 'mirk-lsp' })
check(client_id ~= nil, 'the server did not start')

-- A buffer of the file name holding lines that are not saved, attached
-- to the server.
local function open(name, lines)
  vim.cmd('edit ' .. dir .. '/' .. name)
  local buffer = vim.api.nvim_get_current_buf()
  vim.api.nvim_buf_set_lines(buffer, 0, -1, false, lines)
  vim.lsp.buf_attach_client(buffer, client_id)
  return buffer
end

local function uri_of(buffer)
  return vim.uri_from_bufnr(buffer)
end

local function diagnostics_become(buffer, count)
  local ok = vim.wait(timeout, function()
    return (published[uri_of(buffer)] or 0) > 0 and #vim.diagnostic.get(buffer) == count
  end, 20)
  local found = vim.diagnostic.get(buffer)
  check(ok, 'wanted ' .. count .. ' diagnostics, have ' .. #found .. ': ' .. vim.inspect(found))
  table.sort(found, function(a, b)
    return a.lnum < b.lnum
  end)
  return found
end

-- The answer of the server to a request at line and character (from 0).
local function ask(buffer, method, params)
  local answers = vim.lsp.buf_request_sync(buffer, method, params, timeout)
  check(answers ~= nil and answers[client_id] ~= nil, 'no answer to ' .. method)
  return answers[client_id]
end

local function at(buffer, line, character)
  return { textDocument = { uri = uri_of(buffer) }, position = { line = line, character = character } }
end

local cases = {}

function cases.two_errors_then_one()
  local buffer = open('main.asm', { ' NOP', ' JRNZZ 0', 'TWICE: NOP', 'TWICE: NOP', ' END' })
  local found = diagnostics_become(buffer, 2)
  check(found[1].lnum == 1 and found[1].col == 1 and found[1].end_col == 6, 'first range: ' .. vim.inspect(found[1]))
  check(found[1].message == 'Undefined instruction (JRNZZ)', found[1].message)
  check(found[2].lnum == 3 and found[2].col == 0 and found[2].end_col == 5, 'second range: ' .. vim.inspect(found[2]))
  check(found[2].message == 'Duplicate label (TWICE)', found[2].message)
  -- One word changed in place: an incremental change.
  check(vim.lsp.get_client_by_id(client_id).server_capabilities.textDocumentSync.change == 2, 'incremental sync')
  vim.api.nvim_buf_set_text(buffer, 1, 1, 1, 6, { 'JRNZ' })
  found = diagnostics_become(buffer, 1)
  check(found[1].message == 'Duplicate label (TWICE)', found[1].message)
end

function cases.hover_forward_label()
  local buffer = open('main.asm', { ' ORG 100H', ' CALL LATER', 'LATER: EQU 0ABCDH', ' END' })
  diagnostics_become(buffer, 0)
  local answer = ask(buffer, 'textDocument/hover', at(buffer, 1, 7))
  check((answer.err or answer.error) == nil, vim.inspect(answer))
  local text = answer.result.contents.value
  check(text:find('LATER', 1, true) and text:find('0ABCDH (43981)', 1, true) and text:find('main.asm:3', 1, true),
    text)
  answer = ask(buffer, 'textDocument/hover', at(buffer, 1, 2))
  check(answer.result.contents.value:find('000100 04 CD AB', 1, true), answer.result.contents.value)
end

function cases.definition_in_local_block()
  local buffer = open('main.asm', {
    'OUTER: LOCAL', 'INNER: LOCAL', 'SPOT: NOP', ' ENDL', 'SPOT: NOP', ' ENDL', ' CALL OUTER!INNER!SPOT', ' END',
  })
  diagnostics_become(buffer, 0)
  local answer = ask(buffer, 'textDocument/definition', at(buffer, 6, 19))
  local place = answer.result[1] or answer.result
  check(place.uri == uri_of(buffer) and place.range.start.line == 2, vim.inspect(answer))
end

function cases.outline()
  local buffer = open('main.asm', {
    'START: NOP', 'OUTER: LOCAL', 'INNER: LOCAL', 'DEEP: NOP', ' ENDL', ' ENDL', ' MACRO SHOW, X', ' DB X', ' ENDM',
    ' END',
  })
  diagnostics_become(buffer, 0)
  local symbols = ask(buffer, 'textDocument/documentSymbol', { textDocument = { uri = uri_of(buffer) } }).result
  local names = {}
  for _, symbol in ipairs(symbols) do
    table.insert(names, symbol.name)
  end
  check(table.concat(names, ' ') == 'START OUTER SHOW', vim.inspect(names))
  local inner = symbols[2].children[1]
  check(inner.name == 'INNER' and inner.children[1].name == 'DEEP', vim.inspect(symbols[2]))
end

function cases.completion_after_ca()
  local buffer = open('main.asm', { 'CAT: NOP', ' CA', ' END' })
  diagnostics_become(buffer, 1)
  local items = ask(buffer, 'textDocument/completion', at(buffer, 1, 3)).result.items
  local names = {}
  for _, item in ipairs(items) do
    table.insert(names, item.label)
  end
  table.sort(names)
  check(table.concat(names, ' ') == 'CALL CALLF CAT', vim.inspect(names))
end

function cases.include_open_unsaved()
  write_file('values.inc', ' END\n')
  local main = open('main.asm', { ' INCLUDE values.inc', ' MV A,VALUE', ' END' })
  local found = diagnostics_become(main, 1)
  check(found[1].message == 'Label not found (VALUE)', found[1].message)
  -- The included file, open with text that is not on the disk.
  open('values.inc', { 'VALUE: EQU 5', ' END' })
  diagnostics_become(main, 0)
end

function cases.malformed_request()
  local buffer = open('main.asm', { 'HERE: NOP', ' END' })
  diagnostics_become(buffer, 0)
  local answer = ask(buffer, 'textDocument/hover', { textDocument = 5 })
  local err = answer.err or answer.error
  check(err ~= nil and err.code == -32602, vim.inspect(answer))
  answer = ask(buffer, 'mirk/noSuchMethod', {})
  err = answer.err or answer.error
  check(err ~= nil and err.code == -32601, vim.inspect(answer))
  answer = ask(buffer, 'textDocument/hover', at(buffer, 0, 1))
  check(answer.result ~= nil and answer.result.contents.value:find('HERE', 1, true), vim.inspect(answer))
end

local run = cases[case]
if run == nil then
  fail('no such case')
end
local ok, err = pcall(run)
if not ok then
  fail(tostring(err))
end
vim.lsp.stop_client(client_id)
vim.cmd('qall!')
