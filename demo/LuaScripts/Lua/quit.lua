Host.Common.Log.Info("demo quit")
