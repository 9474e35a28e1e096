WebRequest = {}

function WebRequest.Start() end

function WebRequest.OnWebResponse(action, data)
  print("WebRequest.OnWebResponse: " .. tostring(action))
end

function WebRequest.OnWebError(action, message)
  print("WebRequest.OnWebError: " .. tostring(action) .. ": " .. tostring(message))
end

function WebRequest.Unload() end
