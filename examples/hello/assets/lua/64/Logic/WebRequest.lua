-- The shell hands API answers and failures here; this game sends no requests
-- of its own, and the shell's own ones fail offline without harm.
WebRequest = {}

function WebRequest.Start() end

function WebRequest.OnWebResponse(action, data)
  print("Hello: the server answered " .. tostring(action))
end

function WebRequest.OnWebError(action, message)
  print("Hello: " .. tostring(action) .. " failed: " .. tostring(message))
end

function WebRequest.Unload() end
